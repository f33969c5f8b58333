// The drag bow's reticle in the shipped game scene: whichever reticle variant an install is
// given, a level that does not turn the camera marks the point the bow aims at on the screen,
// and the mark moves as the bow turns.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "game/bow/AimReticle.h"
#include "game/bow/BowLauncher.h"
#include "game/bow/CameraAimController.h"
#include "game/bow/Player.h"
#include "tests/game/flow/GameSceneRun.h"

namespace {

using GameSceneTest::GameSceneRun;
using GameSceneTest::RunOptions;

TEST(DragBowReticle, MarksTheAimPointOnScreenAsTheBowTurnsForEveryVariant) {
    constexpr float kTolerancePixels = 1.5f;
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE("reticle mode " + std::to_string(mode));
        RunOptions options;
        options.reticleMode = mode;
        GameSceneRun run(options);
        run.Frame();
        run.Play(0.5f);  // past the level's input lock
        ASSERT_NE(run.Level(), nullptr);
        ASSERT_FALSE(run.Level()->useAimCamera) << "the first level aims with the drag bow alone";
        Game::BowLauncher* bow = run.Level()->GetPlayer()->bowLauncher.get();
        Game::AimReticle* reticle = run.main->GetAimReticle();
        auto* camera = run.main->GetCameraAimController()->GetComponent<Engine::Camera>();
        ASSERT_TRUE(bow && reticle && camera);

        const glm::vec2 start = GameSceneRun::ScreenPoint(0.5f, 0.6f);
        run.script.Press(run.NextFrame(), start);
        run.Frames(2);
        // Sideways in normalised units of the shorter side: left turns the bow right.
        for (float sideways : {0.0f, -0.08f, 0.12f}) {
            SCOPED_TRACE("sideways drag " + std::to_string(sideways));
            const float shorter = static_cast<float>(std::min(Engine::Screen::width(), Engine::Screen::height()));
            run.script.Move(run.NextFrame(), start + glm::vec2(sideways * shorter, -0.05f * shorter));
            run.Frames(3);
            ASSERT_TRUE(reticle->gameObject()->activeInHierarchy());
            const glm::vec3 aimPoint =
                bow->launchPoint->position() + bow->launchPoint->forward() * reticle->aimDistance;
            const glm::vec3 expected = camera->WorldToScreenPoint(aimPoint);
            const glm::vec2 shown = reticle->GetComponent<Engine::RectTransform>()->ScreenPosition();
            EXPECT_NEAR(shown.x, expected.x, kTolerancePixels) << "aim angle " << bow->CurrentAimAngle();
            EXPECT_NEAR(shown.y, expected.y, kTolerancePixels) << "aim angle " << bow->CurrentAimAngle();
            if (sideways != 0.0f) {
                EXPECT_GT(std::abs(shown.x - 0.5f * static_cast<float>(Engine::Screen::width())), 40.0f)
                    << "a turned bow moves the mark off the centre";
                EXPECT_EQ(shown.x > 0.5f * static_cast<float>(Engine::Screen::width()), sideways < 0.0f)
                    << "the mark is on the side the bow turned to";
            }
        }
        run.script.Release(run.NextFrame(), start);
        run.Frames(2);
    }
}

}  // namespace
