// The hold-to-charge bow built from its shipped template in a headless world with real physics
// and real arrows: charge by holding, the two speeds, holds begun during the nock delay, the
// direct and the reticle-driven aim, the string vibration and the camera-locked rig.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/resources/Template.h"
#include "game/arrows/Arrow.h"
#include "engine/ui/RectTransform.h"
#include "game/bow/AimReticle.h"
#include "game/bow/BowLauncherHold.h"
#include "game/bow/BowScaleAnimator.h"
#include "game/bow/CameraAimController.h"
#include "game/bow/Player.h"
#include "game/bow/PullEaseType.h"
#include "tests/game/bow/AimTestSupport.h"

namespace {

using Game::BowLauncherHold;
namespace Math = Engine::Math;

constexpr float kStep = 0.02f;
const glm::vec2 kPress{0.5f, 0.5f};

class BowLauncherHoldTest : public AimTest::AimWorld {
protected:
    BowLauncherHoldTest() { SpawnBow(); }
    void SetUp() override {
        ASSERT_NE(player, nullptr);
        ASSERT_NE(bow, nullptr);
    }
    void SpawnBow() {
        auto bowTemplate = Engine::Resources::Load<Engine::Template>("Templates/Player/HoldBowPlayer");
        Engine::GameObject* root = bowTemplate ? Engine::Instantiate(bowTemplate, levelRoot->transform()) : nullptr;
        player = root ? root->GetComponent<Game::Player>() : nullptr;
        bow = player ? dynamic_cast<BowLauncherHold*>(player->bowLauncher.get()) : nullptr;
    }

    /// The level's order: the player starts, then each step is input, physics, frame.
    void Start() { player->ManualStart(levelRoot->transform()); }
    void Step(bool down, glm::vec2 pointer) {
        player->ManualFixedUpdate(kStep, down, pointer);
        world->Frame(kStep);
        player->ManualUpdate(kStep);
    }
    void Hold(int steps, glm::vec2 at = kPress) {
        for (int i = 0; i < steps; ++i) Step(true, at);
    }
    /// Moves the held pointer from `from` to `to` in `steps` equal steps.
    void Drag(glm::vec2 from, glm::vec2 to, int steps) {
        for (int i = 1; i <= steps; ++i) Step(true, from + (to - from) * (static_cast<float>(i) / steps));
    }
    void Release(glm::vec2 at = kPress) { Step(false, at); }
    /// Releases through the input alone and reads the shot's launch velocity before the arrow's
    /// own gravity bends it (zero when nothing was shot).
    glm::vec3 ReleaseShot(glm::vec2 at = kPress) {
        Game::Arrow* nocked = bow->NockedArrow();
        bow->ProcessInput(false, at);
        if (!nocked || bow->NockedArrow() == nocked) return glm::vec3(0.0f);
        return nocked->GetComponent<Engine::RigidBody>()->velocity();
    }
    glm::vec3 ShotDirection() const { return bow->launchPoint->forward(); }

    Engine::GameObject* levelRoot = world->CreateObject("Level");
    Game::Player* player = nullptr;
    BowLauncherHold* bow = nullptr;
};

TEST_F(BowLauncherHoldTest, HoldingChargesAndTheReleaseShootsAtTheSpeedOfTheChargeReached) {
    struct Case { int heldSteps; float expectedCharge, expectedSpeed; };
    // The press step charges too; 42 steps are 0.84 s, below the 0.85 threshold.
    const Case cases[] = {{1, 0.02f, 10.0f}, {25, 0.5f, 10.0f}, {42, 0.84f, 10.0f}, {43, 0.86f, 30.0f},
                          {70, 1.0f, 30.0f}};
    Start();
    for (const Case& c : cases) {
        Hold(c.heldSteps);
        EXPECT_NEAR(bow->RawPullT(), c.expectedCharge, 1e-4f) << c.heldSteps << " steps";
        glm::vec3 shot = ReleaseShot();
        EXPECT_NEAR(glm::length(shot), c.expectedSpeed, 1e-3f) << c.heldSteps << " steps";
        EXPECT_TRUE(AimTest::Near(glm::normalize(shot), Math::kForward)) << c.heldSteps << " steps";
        EXPECT_EQ(bow->RawPullT(), 0.0f);
        EXPECT_EQ(bow->CurrentPull(), 0.0f);
        EXPECT_FALSE(bow->IsDragging());
    }
}

TEST_F(BowLauncherHoldTest, TheStringFollowsTheEasedChargeAndVibratesOnceFull) {
    Start();
    float largestOffset = 0.0f;
    for (int step = 1; step <= 60; ++step) {
        Step(true, kPress);
        float eased = Game::EasedPull(bow->pullEase, 0.0f, 1.0f, bow->RawPullT());
        float offset = bow->CurrentPull() - eased;
        if (bow->RawPullT() < bow->fullChargeThreshold) {
            EXPECT_NEAR(offset, 0.0f, 1e-6f) << "step " << step;
        } else {
            EXPECT_LE(std::abs(offset), bow->vibrationAmplitude + 1e-6f) << "step " << step;
            largestOffset = std::max(largestOffset, std::abs(offset));
        }
    }
    EXPECT_GT(largestOffset, 0.5f * bow->vibrationAmplitude) << "the string trembles at full charge";
}

TEST_F(BowLauncherHoldTest, TheChargeShowsOnTheReticleAndTheBowAndReturnsOnRelease) {
    Engine::GameObject* canvas = world->CreateObject("Canvas");
    canvas->AddComponent<Engine::RectTransform>();
    Engine::GameObject* reticleObject = world->CreateObject("Reticle", canvas->transform());
    reticleObject->AddComponent<Engine::RectTransform>();
    auto* reticle = reticleObject->AddComponent<Game::AimReticle>();
    reticle->fullChargePulseTarget = reticleObject->GetComponent<Engine::RectTransform>();
    Start();
    player->SetAimReticle(reticle);

    Hold(25);  // 0.5 of the charge, 0.59 of the way to the threshold
    EXPECT_NEAR(reticle->DisplayedProgress(), 0.5f / 0.85f, 1e-4f);
    EXPECT_LT(bow->bowScaleAnimator->transform()->localScale().x, 1.0f) << "the bow squeezes";
    Hold(20);
    EXPECT_EQ(reticle->DisplayedProgress(), 1.0f);
    EXPECT_TRUE(reticle->IsPulsePlaying()) << "full charge was reached two steps ago";
    EXPECT_TRUE(bow->bowScaleAnimator->IsTrembling());

    Release();
    EXPECT_TRUE(reticle->IsReturningToRest());
    EXPECT_TRUE(bow->bowScaleAnimator->IsReturning());
}

TEST_F(BowLauncherHoldTest, AHoldBegunDuringTheNockDelayChargesOnceTheNextArrowIsOn) {
    bow->nextArrowDelay = 0.5f;
    Start();
    Step(true, kPress);
    EXPECT_NEAR(glm::length(ReleaseShot()), 10.0f, 1e-3f) << "a tap shoots at once";
    ASSERT_EQ(bow->NockedArrow(), nullptr);

    // Held through the delay while the finger wanders: nothing charges, the cursor stays put.
    glm::vec2 finger = kPress;
    int waited = 0;
    while (!bow->NockedArrow() && waited < 100) {
        finger.x += 0.01f;
        Step(true, finger);
        ++waited;
        if (!bow->NockedArrow()) {
            EXPECT_FALSE(bow->IsDragging());
            EXPECT_EQ(bow->RawPullT(), 0.0f);
        }
    }
    ASSERT_NE(bow->NockedArrow(), nullptr);
    EXPECT_NEAR(waited * kStep, 0.5f, 2.0f * kStep);
    EXPECT_EQ(bow->AimCursor(), glm::vec2(0.0f));

    // The next step is the press, from where the finger is then.
    finger.x += 0.01f;
    Step(true, finger);
    EXPECT_TRUE(bow->IsDragging());
    EXPECT_NEAR(bow->RawPullT(), kStep, 1e-6f);
    EXPECT_EQ(bow->AimCursor(), glm::vec2(0.0f));
    Step(true, finger + glm::vec2(0.025f, 0.0f));
    EXPECT_NEAR(bow->AimCursor().x, 0.1f, 1e-5f);
}

TEST_F(BowLauncherHoldTest, TheCursorCrossesHalfItsRangeInACursorDistanceAndTurnsTheBow) {
    Start();
    glm::vec3 initialForward = ShotDirection();
    Step(true, kPress);
    Drag(kPress, kPress + glm::vec2(0.25f, 0.0f), 10);
    EXPECT_NEAR(bow->AimCursor().x, 1.0f, 1e-5f);
    EXPECT_NEAR(Math::SignedAngle(initialForward, ShotDirection(), Math::kUp), 45.0f, 0.01f);

    Drag(kPress + glm::vec2(0.25f, 0.0f), kPress + glm::vec2(0.4f, 0.0f), 5);
    EXPECT_EQ(bow->AimCursor().x, 1.0f) << "clamped at the edge of its range";
    EXPECT_NEAR(Math::SignedAngle(initialForward, ShotDirection(), Math::kUp), 45.0f, 0.01f);

    // The cursor is kept between holds: the next hold continues from the edge.
    Release();
    Step(true, kPress);
    Drag(kPress, kPress - glm::vec2(0.125f, 0.0f), 5);
    EXPECT_NEAR(bow->AimCursor().x, 0.5f, 1e-5f);
}

TEST_F(BowLauncherHoldTest, VerticalCursorTravelMatchesDegreesAndAZeroPitchLimitKeepsTheBowLevel) {
    Start();
    Step(true, kPress);
    Drag(kPress, kPress + glm::vec2(0.0f, 0.05f), 5);
    // r = 45 / 30: the same finger travel turns by the same number of degrees in both axes.
    EXPECT_NEAR(bow->AimCursor().y, 1.5f * 0.05f / 0.25f, 1e-5f);
    EXPECT_NEAR(std::asin(ShotDirection().y) * Math::kRad2Deg, 0.3f * 30.0f, 0.01f) << "finger up aims up";
    Release();

    bow->maxPitchAngle = 0.0f;
    float cursorBefore = bow->AimCursor().y;
    Step(true, kPress);
    Drag(kPress, kPress + glm::vec2(0.0f, 0.05f), 5);
    EXPECT_NEAR(bow->AimCursor().y - cursorBefore, 0.05f / 0.25f, 1e-5f) << "r = 1 without a pitch limit";
    EXPECT_NEAR(ShotDirection().y, 0.0f, 1e-5f) << "no pitch";
    EXPECT_EQ(bow->CameraPitchLimit(), 0.0f);
}

TEST_F(BowLauncherHoldTest, TheDirectFormTurnsByTheDragOffsetSinceThePress) {
    bow->reticleDrivenAim = false;
    EXPECT_FALSE(bow->SupportsCameraLockedBow());
    Start();
    struct Case { glm::vec2 offset; float expectedAim, expectedPitch; };
    const Case cases[] = {
        {{0.0f, -0.1f}, 22.5f, 0.0f},     // down by half the aim distance
        {{0.1f, 0.0f}, 0.0f, -15.0f},     // right by half the pitch distance
        {{-0.5f, 0.5f}, -45.0f, 30.0f},   // clamped at both limits
    };
    for (const Case& c : cases) {
        Step(true, kPress);
        Step(true, kPress + c.offset);
        EXPECT_NEAR(bow->CurrentAimAngle(), c.expectedAim, 1e-3f);
        EXPECT_NEAR(bow->CurrentPitchAngle(), c.expectedPitch, 1e-3f);
        Release(kPress + c.offset);
        // Back to the middle for the next case: each drag continues from the last angles.
        Step(true, kPress);
        Step(true, kPress - c.offset);
        Release(kPress - c.offset);
    }
}

TEST_F(BowLauncherHoldTest, AZeroTravelDistanceHoldsItsAxisStillAndTheShotStaysFinite) {
    struct Case {
        const char* setting;
        bool reticleDriven;
        float BowLauncherHold::*distance;
        float (*held)(const BowLauncherHold&);  ///< what must not move
    };
    const Case cases[] = {
        {"cursorNormalizedDistance", true, &BowLauncherHold::cursorNormalizedDistance,
         [](const BowLauncherHold& b) { return b.AimCursor().x + b.AimCursor().y; }},
        {"aimNormalizedDistance", false, &BowLauncherHold::aimNormalizedDistance,
         [](const BowLauncherHold& b) { return b.CurrentAimAngle(); }},
        {"pitchNormalizedDistance", false, &BowLauncherHold::pitchNormalizedDistance,
         [](const BowLauncherHold& b) { return b.CurrentPitchAngle(); }},
    };
    Start();
    const glm::vec2 moved = kPress + glm::vec2(0.1f, -0.1f);
    for (const Case& c : cases) {
        bow->reticleDrivenAim = c.reticleDriven;
        const float kept = bow->*c.distance;
        bow->*c.distance = 0.0f;
        const float before = c.held(*bow);
        Step(true, kPress);
        Drag(kPress, moved, 5);
        EXPECT_EQ(c.held(*bow), before) << c.setting;
        const glm::vec3 direction = ShotDirection();
        EXPECT_TRUE(std::isfinite(direction.x) && std::isfinite(direction.y) && std::isfinite(direction.z)) << c.setting;
        const glm::vec3 shot = ReleaseShot(moved);
        EXPECT_GT(glm::length(shot), 0.0f) << c.setting;
        bow->*c.distance = kept;
        for (int i = 0; i < 100; ++i) Step(false, moved);  // the next arrow is nocked
    }
}

/// A camera-locked level: the aim camera carries the bow in its vertical pose.
class CameraLockedHoldBowTest : public BowLauncherHoldTest {
protected:
    /// A fresh bow and camera: the rig and the camera's home are captured once each.
    void StartLocked(int cameraBowMode) {
        SpawnBow();
        ASSERT_NE(bow, nullptr);
        Engine::GameObject* camera = world->CreateObject("Camera");
        camera->transform()->SetPositionAndRotation({0.0f, 1.6f, -1.0f}, Math::Euler(8.0f, 0.0f, 0.0f));
        camera->AddComponent<Engine::Camera>();
        controller = camera->AddComponent<Game::CameraAimController>();
        controller->smoothSpeed = 0.0f;
        Start();
        player->SetCameraAimController(controller, cameraBowMode);
    }
    Game::CameraAimController* controller = nullptr;
};

TEST_F(CameraLockedHoldBowTest, TheArrowLeavesTowardsThePointUnderTheScreenCentre) {
    AddBox({3.0f, 1.0f, 20.0f}, {40.0f, 20.0f, 1.0f}, 0);  // a wall to look at
    for (int mode : {1, 2}) {
        SCOPED_TRACE("camera bow mode " + std::to_string(mode));
        StartLocked(mode);
        ASSERT_TRUE(bow->IsCameraLocked());

        Step(true, kPress);
        Drag(kPress, kPress + glm::vec2(0.06f, 0.03f), 6);  // turn the camera right and up
        Hold(3, kPress + glm::vec2(0.06f, 0.03f));
        Engine::Camera* camera = controller->GetComponent<Engine::Camera>();
        Engine::Ray centre = camera->ScreenPointToRay(glm::vec2(camera->pixelWidth(), camera->pixelHeight()) * 0.5f);
        Engine::RaycastHit hit;
        ASSERT_TRUE(Engine::Physics::Raycast(centre, hit, 100.0f));
        glm::vec3 launchFrom = bow->launchPoint->position();
        glm::vec3 shot = glm::normalize(ReleaseShot(kPress + glm::vec2(0.06f, 0.03f)));
        ASSERT_FALSE(glm::any(glm::isnan(shot)));
        EXPECT_LT(Math::Angle(shot, glm::normalize(hit.point - launchFrom)), 0.2f);
        EXPECT_GT(Math::Angle(shot, controller->transform()->forward()), 0.5f)
            << "the bow sits off the view axis, so only the correction aims it at the centre";
        EXPECT_GT(Math::SignedAngle(Math::kForward, controller->transform()->forward(), Math::kUp), 5.0f)
            << "the camera turned with the cursor";
    }
}

}  // namespace
