// The camera aim controller on a real camera object in a headless world with real physics:
// home capture, the yaw and pitch limits, the aim raycast and its mask, smoothing, and the
// camera-locked queries.

#include <cmath>

#include "engine/core/Math.h"
#include "game/bow/CameraAimController.h"
#include "tests/game/bow/AimTestSupport.h"

namespace {

using AimTest::Near;
using AimTest::SameRotation;
using Game::CameraAimController;
namespace Math = Engine::Math;

constexpr float kFrame = 1.0f / 60.0f;

class CameraAimControllerTest : public AimTest::AimWorld {
protected:
    CameraAimControllerTest() {
        camera->transform()->SetPositionAndRotation(kHome, kHomeRotation);
        controller->smoothSpeed = 0.0f;
    }

    static inline const glm::vec3 kHome{0.0f, 1.5f, -5.0f};
    // Looking slightly down, as the game camera does.
    static inline const glm::quat kHomeRotation = Math::Euler(10.0f, 0.0f, 0.0f);

    Engine::GameObject* camera = world->CreateObject("Camera");
    CameraAimController* controller = camera->AddComponent<CameraAimController>();

    glm::quat Rotation() const { return camera->transform()->rotation(); }
    /// Aims with an origin and direction that put the aim point (nothing hit) at `point`.
    void AimAt(const glm::vec3& point, float dt = kFrame) {
        glm::vec3 origin = point - glm::vec3(0.0f, 0.0f, controller->aimDistance);
        controller->SetAim(origin, {0.0f, 0.0f, 1.0f}, dt);
    }
};

TEST_F(CameraAimControllerTest, ResetBeforeAnyAimingLeavesTheCameraAlone) {
    glm::quat turned = Math::Euler(0.0f, 30.0f, 0.0f);
    camera->transform()->SetRotation(turned);
    controller->Reset();
    EXPECT_TRUE(SameRotation(Rotation(), turned));
    EXPECT_FALSE(controller->HomeCaptured());
}

TEST_F(CameraAimControllerTest, HomeIsThePoseAtTheFirstAimingCallAndResetReturnsToIt) {
    AimAt(kHome + glm::vec3(10.0f, 0.0f, 10.0f));
    ASSERT_TRUE(controller->HomeCaptured());
    EXPECT_FALSE(SameRotation(Rotation(), kHomeRotation, 1.0f));

    // A later pose is not a new home.
    camera->transform()->SetPosition({3.0f, 3.0f, 3.0f});
    EXPECT_TRUE(Near(controller->HomePosition(), kHome));
    EXPECT_TRUE(SameRotation(controller->HomeRotation(), kHomeRotation));

    controller->Reset();
    EXPECT_TRUE(SameRotation(Rotation(), kHomeRotation));
}

TEST_F(CameraAimControllerTest, AnAimPointAtTheCameraKeepsItsRotation) {
    glm::quat turned = Math::Euler(5.0f, 20.0f, 0.0f);
    camera->transform()->SetRotation(turned);
    AimAt(kHome);
    EXPECT_TRUE(SameRotation(Rotation(), turned));
}

TEST_F(CameraAimControllerTest, TurnsWithinTheLimitsOfHome) {
    struct Case {
        const char* name;
        glm::vec3 aimOffset;  ///< aim point relative to home, world
        float yawLimit, pitchLimit;
        float expectedYaw, expectedPitch;  ///< degrees from home; pitch positive up
    };
    const Case cases[] = {
        // 90 degrees to the side, limited to 45.
        {"right 90", {10.0f, 0.0f, 0.0f}, 45.0f, 30.0f, 45.0f, 0.0f},
        {"left 90", {-10.0f, 0.0f, 0.0f}, 45.0f, 30.0f, -45.0f, 0.0f},
        // The drag launcher's pitch limit 0: however high the aim point, only a yaw.
        {"high with pitch limit 0", {5.0f, 40.0f, 5.0f}, 45.0f, 0.0f, 45.0f, 0.0f},
        {"straight up with pitch limit 0", {0.0f, 40.0f, 0.0f}, 45.0f, 0.0f, 0.0f, 0.0f},
        // Within both limits.
        {"20 right, level", {std::tan(20.0f * Math::kDeg2Rad) * 10.0f, 0.0f, 10.0f}, 45.0f, 30.0f, 20.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // A fresh camera per case, so each captures its own level home.
        camera = world->CreateObject(c.name);
        camera->transform()->SetPositionAndRotation(kHome, Math::kIdentity);
        controller = camera->AddComponent<CameraAimController>();
        controller->smoothSpeed = 0.0f;
        controller->SetRotationLimits(c.yawLimit, c.pitchLimit);
        AimAt(kHome + c.aimOffset);

        glm::vec3 forward = camera->transform()->forward();
        float yaw = std::atan2(forward.x, forward.z) * Math::kRad2Deg;
        float pitch = std::asin(forward.y) * Math::kRad2Deg;
        EXPECT_NEAR(yaw, c.expectedYaw, 0.01f) << c.name;
        EXPECT_NEAR(pitch, c.expectedPitch, 0.01f) << c.name;
        EXPECT_NEAR(camera->transform()->right().y, 0.0f, 1e-5f) << c.name << ": the horizon stays level";
    }
}

TEST_F(CameraAimControllerTest, PitchIsMeasuredFromTheTiltedHome) {
    // From a home looking 10 degrees down, a point 40 degrees above the home forward is limited to
    // 30 degrees up from home: 20 degrees above the horizon.
    glm::vec3 dir = kHomeRotation * glm::vec3(0.0f, std::sin(40.0f * Math::kDeg2Rad), std::cos(40.0f * Math::kDeg2Rad));
    AimAt(kHome + dir * 10.0f);
    EXPECT_NEAR(std::asin(camera->transform()->forward().y) * Math::kRad2Deg, 20.0f, 0.01f);
}

TEST_F(CameraAimControllerTest, SmoothingCoversTheExponentialShareOfTheAngleEachFrame) {
    controller->smoothSpeed = 15.0f;
    controller->maxYawAngle = 90.0f;
    AimAt(kHome + kHomeRotation * glm::vec3(10.0f, 0.0f, 0.0f));
    float covered = Math::Angle(Rotation(), kHomeRotation) / 90.0f;
    EXPECT_NEAR(covered, 1.0f - std::exp(-15.0f / 60.0f), 1e-3f);  // about 22 %

    controller->smoothSpeed = 0.0f;
    AimAt(kHome + kHomeRotation * glm::vec3(10.0f, 0.0f, 0.0f));
    EXPECT_NEAR(Math::Angle(Rotation(), kHomeRotation), 90.0f, 0.01f) << "smoothSpeed 0 follows at once";
}

TEST_F(CameraAimControllerTest, TheAimRayStopsAtSolidSceneryOutsideTheExcludedLayers) {
    camera->transform()->SetRotation(Math::kIdentity);
    controller->maxYawAngle = 90.0f;
    // The ray runs along +x at the camera's height from 5 units in front of it.
    const glm::vec3 origin = kHome + glm::vec3(0.0f, 0.0f, 5.0f);
    const glm::vec3 right{1.0f, 0.0f, 0.0f};
    auto yawAfterAim = [&] {
        controller->SetAim(origin, right, kFrame);
        glm::vec3 forward = camera->transform()->forward();
        return std::atan2(forward.x, forward.z) * Math::kRad2Deg;
    };
    // Nothing hit: the aim point is aimDistance (10) along the ray.
    EXPECT_NEAR(yawAfterAim(), std::atan2(10.0f, 5.0f) * Math::kRad2Deg, 0.01f);

    // Arrows, tips, the player area, debris, bullets, the player and triggers are looked through.
    for (int layer : {7, 8, 14, 18, 19, 20}) AddBox(origin + glm::vec3(2.0f, 0.0f, 0.0f), glm::vec3(0.5f), layer);
    AddBox(origin + glm::vec3(3.0f, 0.0f, 0.0f), glm::vec3(0.5f), 0, true);
    EXPECT_NEAR(yawAfterAim(), std::atan2(10.0f, 5.0f) * Math::kRad2Deg, 0.01f);

    // A solid wall on the default layer, face at x = 4.75.
    AddBox(origin + glm::vec3(5.0f, 0.0f, 0.0f), glm::vec3(0.5f), 0);
    EXPECT_NEAR(yawAfterAim(), std::atan2(4.75f, 5.0f) * Math::kRad2Deg, 0.01f);
}

TEST_F(CameraAimControllerTest, AimPointIsWhereTheCameraLooksAndRotationsApproachWithSmoothing) {
    EXPECT_TRUE(Near(controller->GetAimPoint(), kHome + kHomeRotation * glm::vec3(0.0f, 0.0f, 10.0f)));

    glm::quat target = Math::Euler(0.0f, 30.0f, 0.0f);
    controller->SetAimRotation(target, kFrame);
    EXPECT_TRUE(SameRotation(Rotation(), target));
    AddBox(kHome + target * glm::vec3(0.0f, 0.0f, 6.0f), glm::vec3(1.0f), 13)->transform()->SetRotation(target);
    EXPECT_NEAR(glm::distance(controller->GetAimPoint(), kHome), 5.5f, 1e-3f);

    controller->smoothSpeed = 15.0f;
    controller->SetAimRotation(Math::kIdentity, kFrame);
    EXPECT_NEAR(Math::Angle(Rotation(), target), 30.0f * (1.0f - std::exp(-0.25f)), 0.01f);
}

TEST_F(CameraAimControllerTest, BowPoseFollowsTheCameraBowMode) {
    for (int mode : {-1, 0, 1}) EXPECT_EQ(controller->GetBowPose(mode).groundAngle, 75.0f) << "mode " << mode;
    for (int mode : {2, 3}) EXPECT_EQ(controller->GetBowPose(mode).groundAngle, 10.0f) << "mode " << mode;
    EXPECT_TRUE(Near(controller->GetBowPose(1).positionInCamera, {0.449f, -0.12f, 1.245f}));
    EXPECT_TRUE(Near(controller->GetBowPose(2).positionInCamera, {0.0f, -0.45f, 0.7f}));
}

TEST(CameraAimControllerMask, DefaultMaskIsEveryLayerButTheShotsAndThePlayer) {
    for (int layer = 0; layer < 32; ++layer) {
        bool excluded = layer == 7 || layer == 8 || layer == 14 || layer == 18 || layer == 19 || layer == 20;
        EXPECT_EQ(!CameraAimController::kDefaultAimRaycastMask.Contains(layer), excluded) << "layer " << layer;
    }
}

}  // namespace
