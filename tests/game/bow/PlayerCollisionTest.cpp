/*
 * Sends the shipped cannon bullet into the shipped player's hit volume and checks what follows: a
 * camera shake, gravity on the body and a failed level. The fixture adds a camera to the shared
 * bow world, and each test places a player before it lets a bullet in. Settings are changed
 * between those two steps, so they have to take effect at the moment of contact. The player is
 * never started or driven here, so the bow plays no part.
 */
#include "game/bow/PlayerCollision.h"

#include "BowTestSupport.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "game/flow/Level.h"

namespace {

using namespace BowTest;
using Game::PlayerCollision;

// Where the camera stands before a shake. Every shake has to end here, so the tests measure drift
// as the distance from this point.
constexpr glm::vec3 kCameraRest{0.0f, 2.0f, -3.0f};

class PlayerCollisionTest : public BowWorld {
protected:
    PlayerCollisionTest() {
        camera = world->CreateObject("Camera")->AddComponent<Engine::Camera>()->transform();
        camera->SetPosition(kCameraRest);
    }

    /// The shipped player under `parent`, its hit volume and its body.
    void MakePlayerUnder(Engine::Transform* parent) {
        // Unlike MakePlayer of the base, this neither calls ManualStart nor hooks up the driver.
        // The results go into fields because the ASSERT macros need a function that returns void.
        auto playerTemplate = Engine::Resources::Load<Engine::Template>("Templates/Player/Player");
        ASSERT_TRUE(playerTemplate);
        Engine::GameObject* object = Engine::Instantiate(playerTemplate, parent);
        object->transform()->SetPosition(kPlayerAt);
        hit = object->GetComponentInChildren<PlayerCollision>();
        ASSERT_TRUE(hit);
        body = object->GetComponent<Engine::RigidBody>();
        ASSERT_TRUE(body);
        Run(kFrame);
    }
    /// The shipped cannon bullet, parked far away, then moved into the player's volume.
    void BulletEnters() {
        auto bulletTemplate = Engine::Resources::Load<Engine::Template>("Templates/Hazards/CannonBullet");
        ASSERT_TRUE(bulletTemplate);
        Engine::GameObject* bullet = Engine::Instantiate(bulletTemplate, level);
        // The first frame runs with the bullet far from the player, so the move after it is what
        // brings the two into contact.
        bullet->transform()->SetPosition({0.0f, 50.0f, 50.0f});
        bullet->transform()->SetLocalScale(glm::vec3(0.3f));
        Run(kFrame);
        bullet->transform()->SetPosition(kPlayerAt);
        Run(kFrame);
    }

    static constexpr glm::vec3 kPlayerAt{0.0f, 1.5f, 0.0f};
    Engine::Transform* camera = nullptr;
    PlayerCollision* hit = nullptr;
    Engine::RigidBody* body = nullptr;
};

TEST_F(PlayerCollisionTest, ShippedVolumeFailsOnCannonBulletsOnly) {
    MakePlayerUnder(level);
    EXPECT_EQ(hit->failLayerMask, Engine::LayerMask::Of(19)) << "the cannon bullet layer";
    EXPECT_EQ(hit->gameObject()->layer(), 20) << "where the bullets look for the player";
}

TEST_F(PlayerCollisionTest, WithoutALevelABulletStillShakesTheCameraAndDropsTheBody) {
    // The level root is a bare transform with no Level component, so there is nothing to fail, and
    // the shake and the fall must not depend on one.
    MakePlayerUnder(level);
    EXPECT_FALSE(body->useGravity());
    BulletEnters();
    EXPECT_TRUE(hit->ShakeTween().IsActive());
    EXPECT_TRUE(body->useGravity());
    Run(0.5f);
    EXPECT_LT(glm::distance(camera->position(), kCameraRest), 1e-4f) << "the shake ends where it began";
    EXPECT_LT(body->transform()->position().y, kPlayerAt.y - 0.3f) << "the player falls";
}

TEST_F(PlayerCollisionTest, BulletFailsTheLevelAboveThePlayer) {
    // The component goes on the root that the player is then placed under, so the hit has a level
    // above it to find.
    auto* gameLevel = level->gameObject()->AddComponent<Game::Level>();
    MakePlayerUnder(level);
    EXPECT_FALSE(gameLevel->End());
    BulletEnters();
    EXPECT_TRUE(gameLevel->End());
    EXPECT_TRUE(gameLevel->Failed());
    EXPECT_FALSE(gameLevel->Cleared());
}

TEST_F(PlayerCollisionTest, EmptyFailMaskIgnoresEverything) {
    MakePlayerUnder(level);
    // A mask of 0 contains no layer, so even the bullet's layer 19 no longer matches.
    hit->failLayerMask = 0;
    BulletEnters();
    EXPECT_FALSE(hit->ShakeTween().IsActive());
    EXPECT_FALSE(body->useGravity());
}

TEST_F(PlayerCollisionTest, GravityStaysOffWhenNotAsked) {
    MakePlayerUnder(level);
    // The flag governs gravity alone; the same hit still shakes the camera.
    hit->enableGravityOnFail = false;
    BulletEnters();
    EXPECT_TRUE(hit->ShakeTween().IsActive());
    EXPECT_FALSE(body->useGravity());
}

TEST_F(PlayerCollisionTest, SecondHitRestartsTheShakeFromTheCameraRest) {
    MakePlayerUnder(level);
    BulletEnters();
    Run(0.1f);
    // Makes sure the camera is really displaced when the second bullet comes. A new shake that
    // took this position as its rest would end here, off kCameraRest.
    EXPECT_GT(glm::distance(camera->position(), kCameraRest), 1e-4f) << "mid-shake";
    BulletEnters();  // the first shake is completed at once, snapping the camera back
    EXPECT_TRUE(hit->ShakeTween().IsActive());
    Run(0.6f);
    EXPECT_LT(glm::distance(camera->position(), kCameraRest), 1e-4f) << "no drift from a shake cut short";
}

}  // namespace
