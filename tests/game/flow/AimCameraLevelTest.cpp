// The aim-camera levels of the "trigger_fix_cam" table played in the shipped game scene, with the
// table and the camera bow mode forced through the tester's setting: each level hands the hold
// bow the aim camera, and in the camera-locked modes the arrow leaves towards the point under the
// screen centre.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "game/arrows/Arrow.h"
#include "game/bow/AimReticle.h"
#include "game/bow/BowLauncherHold.h"
#include "game/bow/CameraAimController.h"
#include "game/bow/Player.h"
#include "game/bow/PlayerCollision.h"
#include "game/hazards/CannonLauncher.h"
#include "game/ragdoll/RagdollLevelManager.h"
#include "services/ForcedTestGroups.h"
#include "tests/game/flow/GameSceneRun.h"

namespace {

using GameSceneTest::GameSceneRun;
using GameSceneTest::RunOptions;

constexpr const char* kTable = "trigger_fix_cam";

/// The positions of the aim-camera levels in the shipped table.
std::vector<int> AimCameraLevelIndices() {
    std::ifstream in(std::string(BRAKEFIN_RESOURCE_DIR) + "/LevelTables/LevelTable_" + kTable + ".json");
    Engine::Json table = Engine::Json::parse(in);
    std::vector<int> indices;
    const auto& names = table["levelNames"];
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
        if (names[i].get<std::string>().starts_with("AimCamera")) indices.push_back(i);
    return indices;
}

/// An install drawn into the "13_a" table and camera bow mode 0 whose tester forces the
/// "trigger_fix_cam" table and `cameraBowMode`, started at one level of that table.
class AimCameraRun {
public:
    AimCameraRun(int levelIndex, int cameraBowMode) : run(Options(levelIndex)) {
        run.store->SetString(Norvik::HyperCasual::ForcedTestGroups::storeKey,
                             std::string("LevelTable_") + kTable + ",CameraBowMode_" + std::to_string(cameraBowMode));
        run.Frame();  // the hub starts and the first level loads
        run.Play(0.5f);  // past the level's input lock
    }
    static RunOptions Options(int levelIndex) {
        RunOptions options;
        options.levelTable = "13_a";
        options.levelIndex = levelIndex;
        return options;
    }
    Game::BowLauncherHold* Bow() const {
        Game::Player* player = run.Level() ? run.Level()->GetPlayer() : nullptr;
        return player ? dynamic_cast<Game::BowLauncherHold*>(player->bowLauncher.get()) : nullptr;
    }

    GameSceneRun run;
};

TEST(AimCameraLevels, EachIsListedAndPlaysWithTheHoldBowOnTheAimCameraInEveryMode) {
    const std::vector<int> indices = AimCameraLevelIndices();
    ASSERT_EQ(indices.size(), 3u);
    for (int index : indices) {
        for (int mode : {0, 1, 2}) {
            SCOPED_TRACE("level index " + std::to_string(index) + ", camera bow mode " + std::to_string(mode));
            AimCameraRun game(index, mode);
            Game::Level* level = game.run.Level();
            ASSERT_NE(level, nullptr);
            EXPECT_TRUE(level->gameObject()->name.starts_with("AimCamera")) << level->gameObject()->name;
            EXPECT_TRUE(level->useAimCamera);
            EXPECT_EQ(game.run.main->GetAbTests()->LevelTableName(), kTable) << "the forced table reaches the game";
            EXPECT_EQ(game.run.main->CameraBowMode(), mode) << "the forced mode reaches the game";
            ASSERT_NE(game.Bow(), nullptr) << "the level's player carries the hold bow";
            EXPECT_EQ(game.Bow()->IsCameraLocked(), mode > 0);
            ASSERT_NE(level->RagdollLevelManager(), nullptr);
            EXPECT_GT(level->RagdollLevelManager()->TotalCount(), 0);
            EXPECT_NE(level->gameObject()->GetComponentInChildren<Game::PlayerCollision>(), nullptr)
                << "something that strikes the player fails the level";
            EXPECT_NE(level->gameObject()->GetComponentInChildren<Game::CannonLauncher>(), nullptr);
            if (mode != 0) continue;
            game.run.KillEveryEnemy();
            EXPECT_TRUE(game.run.PlayUntil([&] { return level->Cleared(); }, 2.0f)) << "the level clears";
        }
    }
}

TEST(AimCameraLevels, LeftAloneEachIsFailedByItsCannonThroughThePlayersHitVolume) {
    for (int index : AimCameraLevelIndices()) {
        SCOPED_TRACE("level index " + std::to_string(index));
        AimCameraRun game(index, 1);
        Game::Level* level = game.run.Level();
        ASSERT_NE(level, nullptr);
        EXPECT_TRUE(game.run.PlayUntil([&] { return level->Failed(); }, 10.0f));
        EXPECT_FALSE(level->Cleared());
    }
}

TEST(AimCameraLevels, AChargeAbandonedByALevelChangeIsNotShownOnTheNextLevel) {
    AimCameraRun game(AimCameraLevelIndices().front(), 1);
    Game::Level* first = game.run.Level();
    Game::AimReticle* reticle = game.run.main->GetAimReticle();
    ASSERT_NE(reticle, nullptr);
    ASSERT_TRUE(reticle->chargeScaleTarget);
    const auto scale = [&] { return reticle->chargeScaleTarget->transform()->localScale().x; };
    game.run.script.Press(game.run.NextFrame(), GameSceneRun::ScreenPoint(0.5f, 0.5f));
    game.run.Play(1.2f);
    ASSERT_TRUE(game.Bow()->IsDragging());
    ASSERT_NEAR(scale(), reticle->chargeEndScale, 1e-4f) << "fully charged";

    // The level goes while the finger is still down, and the finger never lifts.
    game.run.main->RequestReload();
    ASSERT_TRUE(game.run.PlayUntil([&] { return game.run.Level() && game.run.Level() != first; }, 1.0f));
    game.run.Frame();
    EXPECT_EQ(reticle->DisplayedProgress(), 0.0f);
    EXPECT_NEAR(scale(), reticle->chargeStartScale, 1e-4f);
}

TEST(AimCameraLevels, InTheCameraLockedModesTheArrowLeavesTowardsThePointUnderTheScreenCentre) {
    const int index = AimCameraLevelIndices().front();
    for (int mode : {1, 2}) {
        SCOPED_TRACE("camera bow mode " + std::to_string(mode));
        AimCameraRun game(index, mode);
        Game::BowLauncherHold* bow = game.Bow();
        ASSERT_NE(bow, nullptr);
        ASSERT_TRUE(bow->IsCameraLocked());

        // Hold at the centre, drag the cursor right and up, and keep holding to a full charge.
        const glm::vec2 from = GameSceneRun::ScreenPoint(0.5f, 0.5f);
        const glm::vec2 to = GameSceneRun::ScreenPoint(0.58f, 0.53f);
        const int frame = game.run.NextFrame();
        constexpr int moveFrames = 10;
        game.run.script.Press(frame, from);
        for (int i = 1; i <= moveFrames; ++i)
            game.run.script.Move(frame + i, glm::mix(from, to, static_cast<float>(i) / moveFrames));
        game.run.Play(1.2f);
        ASSERT_TRUE(bow->IsDragging());
        ASSERT_GE(bow->RawPullT(), bow->fullChargeThreshold);
        Game::Arrow* arrow = bow->NockedArrow();
        ASSERT_NE(arrow, nullptr);

        Game::CameraAimController* controller = game.run.main->GetCameraAimController();
        Engine::Camera* camera = controller->GetComponent<Engine::Camera>();
        const Engine::Ray centre =
            camera->ScreenPointToRay(glm::vec2(camera->pixelWidth(), camera->pixelHeight()) * 0.5f);
        const glm::vec3 aimPoint = controller->GetAimPoint();
        const glm::vec3 fromCentre = aimPoint - centre.origin;
        ASSERT_LT(glm::length(fromCentre - centre.direction * glm::dot(fromCentre, centre.direction)), 0.02f)
            << "the camera's aim point lies under the screen centre";
        EXPECT_GT(Engine::Math::SignedAngle(Engine::Math::kForward, controller->transform()->forward(),
                                            Engine::Math::kUp),
                  5.0f)
            << "the camera turned with the cursor";

        const glm::vec3 launchFrom = bow->launchPoint->position();
        game.run.script.Release(game.run.NextFrame(), to);
        ASSERT_TRUE(game.run.PlayUntil([&] { return bow->NockedArrow() != arrow; }, 0.2f)) << "the release shoots";
        const glm::vec3 shot = glm::normalize(arrow->GetComponent<Engine::RigidBody>()->velocity());
        // One or two steps of the arrow's own gravity bend a full-speed shot by well under a degree.
        EXPECT_LT(Engine::Math::Angle(shot, glm::normalize(aimPoint - launchFrom)), 1.0f);
        EXPECT_GT(Engine::Math::Angle(glm::normalize(aimPoint - launchFrom), controller->transform()->forward()), 0.5f)
            << "the bow sits off the view axis, so only the correction aims it at the centre";
    }
}

}  // namespace
