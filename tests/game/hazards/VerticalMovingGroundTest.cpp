/*
 * Checks the height of a platform that bobs along a sine with a 4 s period and an amplitude of 1,
 * both as a bare calculation and as a body that carries others. Start begins the motion and hooks
 * ManualFixedUpdate to the driver's fixed tick, so running the world moves the platform in step
 * with physics. Positions are mostly read from the rigid body, since the interpolated transform
 * can lag behind it.
 */
#include "game/hazards/VerticalMovingGround.h"

#include "HazardsTestSupport.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/resources/Template.h"

namespace {

using namespace HazardsTest;
using Game::VerticalMovingGround;

class VerticalMovingGroundTest : public HazardWorld {
protected:
    VerticalMovingGround* MakePlatform(glm::vec3 position, bool kinematic = true) {
        Engine::GameObject* object = world->CreateObject("Platform");
        object->transform()->SetPosition(position);
        // The unit box collider becomes 0.5 high, which puts the top face 0.25 above the centre.
        object->transform()->SetLocalScale({4.0f, 0.5f, 4.0f});
        object->AddComponent<Engine::BoxCollider>();
        body = object->AddComponent<Engine::RigidBody>();
        // Without this a non-kinematic platform would also fall, and its height would not show the
        // scripted motion alone.
        body->SetUseGravity(false);
        body->SetIsKinematic(kinematic);
        auto* ground = object->AddComponent<VerticalMovingGround>();
        Start(ground);
        return ground;
    }
    // Can be called again after a setting has changed: the motion restarts with the new values and
    // the driver's tick is replaced, not doubled.
    void Start(VerticalMovingGround* ground) {
        ground->ManualStart();
        driver->fixedTick = [ground](float dt) { ground->ManualFixedUpdate(dt); };
    }
    Engine::RigidBody* body = nullptr;
};

TEST_F(VerticalMovingGroundTest, HeightFollowsTheSineOverOnePeriod) {
    // The expected offset is the sine of a full turn times (seconds / 4 + phaseOffset), with the
    // sign flipped when startUpward is false. A phase of 0.25 after 1 s gives half a turn, hence
    // 0.
    struct Case { float phaseOffset; bool startUpward; float seconds; float expectedOffset; };
    for (Case c : {Case{0.0f, true, 1.0f, 1.0f}, {0.0f, true, 2.0f, 0.0f}, {0.0f, true, 3.0f, -1.0f},
                   {0.0f, true, 4.0f, 0.0f}, {0.0f, false, 1.0f, -1.0f}, {0.5f, true, 1.0f, -1.0f},
                   {0.25f, true, 1.0f, 0.0f}}) {
        // A fresh world for each case, so no earlier platform is left. The driver belonged to the
        // old world and has to be made again with it.
        world = std::make_unique<Engine::World>();
        driver = world->CreateObject("Driver")->AddComponent<Driver>();
        Engine::GameObject* object = world->CreateObject("Platform");
        // Away from the origin on every axis, to show that the motion is relative to the starting
        // point and leaves x and z alone.
        object->transform()->SetPosition({3.0f, 2.0f, -5.0f});
        object->AddComponent<Engine::BoxCollider>();
        auto* rb = object->AddComponent<Engine::RigidBody>();
        rb->SetIsKinematic(true);
        auto* ground = object->AddComponent<VerticalMovingGround>();
        ground->phaseOffset = c.phaseOffset;
        ground->startUpward = c.startUpward;
        Start(ground);
        Run(c.seconds);
        // The body's pose: with interpolation on, the transform shows it blended between steps.
        glm::vec3 p = rb->position();
        std::string label = "offset " + std::to_string(c.phaseOffset) + (c.startUpward ? " up " : " down ") + "at " +
                            std::to_string(c.seconds) + " s";
        EXPECT_NEAR(p.y, 2.0f + c.expectedOffset, 1e-3f) << label;
        EXPECT_FLOAT_EQ(p.x, 3.0f) << label;
        EXPECT_FLOAT_EQ(p.z, -5.0f) << label;
    }
}

TEST_F(VerticalMovingGroundTest, StartsAtItsCentreAndMovesDownWithHalfACycleOffset) {
    VerticalMovingGround* ground = MakePlatform({0.0f, 1.0f, 0.0f});
    ground->phaseOffset = 0.5f;
    // MakePlatform has already started the platform with the default phase, so a second start is
    // needed for the new offset to count.
    Start(ground);
    EXPECT_FLOAT_EQ(ground->CenterPosition().y, 1.0f);
    EXPECT_FLOAT_EQ(ground->Phase(), 0.5f);
    Run(0.1f);
    EXPECT_LT(body->position().y, 1.0f);
}

TEST_F(VerticalMovingGroundTest, PhaseWrapsOnceItCompletesACycle) {
    VerticalMovingGround* ground = MakePlatform({0.0f, 0.0f, 0.0f});
    ground->ManualFixedUpdate(3.9f);
    // 3.9 s is a phase of 0.975 and 0.2 s adds 0.05. The sum of 1.025 wraps to 0.025 instead of
    // growing or restarting at zero.
    ground->ManualFixedUpdate(0.2f);
    EXPECT_NEAR(ground->Phase(), 0.025f, 1e-5f);
}

TEST_F(VerticalMovingGroundTest, CarriesABoxRestingOnIt) {
    MakePlatform({0.0f, 0.0f, 0.0f});
    Engine::GameObject* box = world->CreateObject("Box");
    box->transform()->SetPosition({0.0f, 0.5f, 0.0f});  // resting on the platform's top face at 0.25
    box->AddComponent<Engine::BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
    box->AddComponent<Engine::RigidBody>();
    Run(1.0f);  // a quarter cycle: the platform has risen by its amplitude
    EXPECT_NEAR(body->position().y, 1.0f, 1e-3f);
    // The box rests half a unit above the platform's centre, so it should be at 1.0 + 0.5. It is
    // moved by contact alone, which calls for a looser tolerance than the platform's.
    EXPECT_NEAR(box->transform()->position().y, 1.5f, 0.06f);
    EXPECT_NEAR(box->transform()->position().x, 0.0f, 0.05f);
    Run(2.0f);  // and down past the centre to its lowest point
    EXPECT_NEAR(body->position().y, -1.0f, 1e-3f);
    EXPECT_NEAR(box->transform()->position().y, -0.5f, 0.06f);
}

TEST_F(VerticalMovingGroundTest, NonKinematicBodyIsWarnedAboutAndStillMoved) {
    // Has to exist before MakePlatform, because the warning is logged while the platform is being
    // set up.
    LogCapture warnings(Engine::LogType::Warning);
    MakePlatform({0.0f, 0.0f, 0.0f}, false);
    ASSERT_EQ(warnings.messages.size(), 1u);
    EXPECT_EQ(warnings.messages[0],
              "[VerticalMovingGround] Platform の Rigidbody が Kinematic ではありません。地面として動かすには Is Kinematic を ON "
              "にしてください。");
    Run(1.0f);
    EXPECT_NEAR(body->position().y, 1.0f, 1e-3f);
}

TEST_F(VerticalMovingGroundTest, KinematicBodyIsNotWarnedAboutAndGetsInterpolation) {
    LogCapture warnings(Engine::LogType::Warning);
    MakePlatform({0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(warnings.messages.empty());
    EXPECT_EQ(body->interpolation(), Engine::RigidbodyInterpolation::Interpolate);
}

TEST_F(VerticalMovingGroundTest, WithoutABodyItDoesNothing) {
    Engine::GameObject* object = world->CreateObject("Bare");
    object->transform()->SetPosition({0.0f, 2.0f, 0.0f});
    auto* ground = object->AddComponent<VerticalMovingGround>();
    // Neither the start nor the ticks that follow may rely on a rigid body being there.
    Start(ground);
    Run(1.0f);
    EXPECT_FLOAT_EQ(object->transform()->position().y, 2.0f);
}

TEST_F(VerticalMovingGroundTest, ShippedTemplateBobs) {
    auto platformTemplate = Engine::Resources::Load<Engine::Template>("Templates/Hazards/MovingGround");
    ASSERT_TRUE(platformTemplate);
    Engine::GameObject* platform = Engine::Instantiate(platformTemplate, {0.0f, 5.0f, 0.0f}, glm::quat(1, 0, 0, 0));
    Start(platform->GetComponent<VerticalMovingGround>());
    Run(1.0f);
    // Started at 5, so a quarter period lifts it by its amplitude to 6.
    EXPECT_NEAR(platform->transform()->position().y, 6.0f, 1e-3f);
}

}  // namespace
