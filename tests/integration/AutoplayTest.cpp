// The shipped "13_a" table played end to end by the autoplay bot through the real input path:
// pointer events into the App, the event system, the input handler, Main, the level and the bow.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Autoplay.h"
#include "engine/core/Transform.h"
#include "game/bow/BowLauncherHold.h"
#include "game/bow/Player.h"
#include "game/flow/Level.h"
#include "game/flow/LevelTable.h"
#include "game/ragdoll/RagdollLevelManager.h"
#include "services/SystemService.h"
#include "tests/integration/GameSession.h"

namespace {

using Integration::DataFolder;
using Integration::GameSession;

/// An enemy can only be reached below the chest at most ranges, so clearing one takes most of
/// its parts' hit points (33 for the humanoid); twice that leaves room for misses on a
/// staggering body.
constexpr int kMaxShotsPerEnemy = 66;
constexpr double kMaxSecondsPerLevel = 60.0;

Brakefin::AutoplayOptions Options(int levels) {
    Brakefin::AutoplayOptions options;
    options.levels = levels;
    options.maxLevelSeconds = kMaxSecondsPerLevel;
    options.maxFailsInARow = 1;
    return options;
}

std::vector<std::string> KeysOf(const nlohmann::ordered_json& params) {
    std::vector<std::string> keys;
    for (auto it = params.begin(); it != params.end(); ++it) keys.push_back(it.key());
    return keys;
}

/// Every level-start, level-end and level-fail event of `folder` has the parameters of its kind,
/// in their order; returns how many of each were seen.
void ExpectLevelEventShapes(const DataFolder& folder, int& starts, int& ends, int& fails) {
    starts = ends = fails = 0;
    for (const nlohmann::ordered_json& entry : folder.AnalyticsEvents()) {
        const std::string name = entry["event"];
        const std::vector<std::string> keys = KeysOf(entry["params"]);
        if (name == "level_start") {
            ++starts;
            EXPECT_EQ(keys, (std::vector<std::string>{"total_play_time"})) << entry.dump();
        } else if (name == "level_end") {
            ++ends;
            EXPECT_EQ(keys, (std::vector<std::string>{"level_time", "avg_frame_time", "total_play_time", "frame_spike",
                                                      "success"}))
                << entry.dump();
            EXPECT_EQ(entry["params"]["success"], 1) << entry.dump();
        } else if (name == "nv_level_fail") {
            ++fails;
            EXPECT_EQ(keys, (std::vector<std::string>{"level_time", "avg_frame_time", "total_play_time", "frame_spike"}))
                << entry.dump();
        }
    }
}

}  // namespace

// One case per level of the table, each from a fresh install saved at that index.
class AutoplayLevel : public ::testing::TestWithParam<int> {};

/// The level names of the shipped "13_a" table, in order.
std::vector<std::string> ShippedTableLevels() {
    std::ifstream file(BRAKEFIN_SOURCE_DIR "/content/LevelTables/LevelTable_13_a.json");
    const auto table = nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
    if (!table.is_object() || !table.contains("levelNames")) return {};
    return table["levelNames"].get<std::vector<std::string>>();
}

/// The bot plays the level at `levelIndex` of a fresh install saved there, with the hold bow in
/// `cameraBowMode`, and clears it within the bounds.
void ExpectBotClearsLevel(int levelIndex, int cameraBowMode) {
    DataFolder folder;
    folder.StoreProgress(levelIndex, cameraBowMode);
    GameSession session(folder);
    ASSERT_TRUE(session.Ready());
    Brakefin::AutoplayRun run(session.app, *session.world, *session.main, Options(1));
    int enemies = 0;
    const bool ok = run.Run(nullptr, [&](const Brakefin::AutoplayRun&) {
        if (Game::Level* level = session.main->CurrentLevel(); level && level->RagdollLevelManager())
            enemies = std::max(enemies, level->RagdollLevelManager()->TotalCount());
        return true;
    });
    ASSERT_EQ(session.main->GetAbTests()->LevelTableName(), "13_a");
    ASSERT_TRUE(ok) << run.Error();
    ASSERT_EQ(run.Results().size(), 1u);
    const Brakefin::AutoplayLevelResult& result = run.Results().front();
    EXPECT_TRUE(result.cleared) << Brakefin::AutoplayRun::ResultLine(result);
    EXPECT_LE(result.shots, kMaxShotsPerEnemy * enemies) << Brakefin::AutoplayRun::ResultLine(result);
    EXPECT_LE(result.seconds, kMaxSecondsPerLevel) << Brakefin::AutoplayRun::ResultLine(result);
    // The run ends after the clear was presented and the next index stored.
    EXPECT_EQ(session.main->GetUserData().LevelIndex(), levelIndex + 1);

    int starts = 0, ends = 0, fails = 0;
    ExpectLevelEventShapes(folder, starts, ends, fails);
    EXPECT_GE(starts, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(fails, 0);
}

TEST_P(AutoplayLevel, ClearsWithinBoundedShotsAndTime) { ExpectBotClearsLevel(GetParam(), 0); }

INSTANTIATE_TEST_SUITE_P(Table13a, AutoplayLevel,
                         ::testing::Range(0, static_cast<int>(ShippedTableLevels().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return ShippedTableLevels()[static_cast<std::size_t>(info.param)];
                         });

/// Indices of the shipped table's levels that play with the aim camera.
std::vector<int> AimCameraLevelIndices() {
    std::vector<int> indices;
    const std::vector<std::string> names = ShippedTableLevels();
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::ifstream file(BRAKEFIN_SOURCE_DIR "/content/Levels/" + names[i] + ".json");
        const auto level = nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
        if (!level.is_object()) continue;
        for (const auto& component : level.value("components", nlohmann::json::array()))
            if (component.value("type", "") == "Level" && component.value("useAimCamera", false))
                indices.push_back(static_cast<int>(i));
    }
    return indices;
}

// The camera-locked forms of the hold bow (the camera turns with the cursor and carries the bow
// in its vertical or horizontal pose) on every aim-camera level.
class AutoplayCameraLockedLevel : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(AutoplayCameraLockedLevel, ClearsWithinBoundedShotsAndTime) {
    ExpectBotClearsLevel(std::get<0>(GetParam()), std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Table13a, AutoplayCameraLockedLevel,
                         ::testing::Combine(::testing::ValuesIn(AimCameraLevelIndices()), ::testing::Values(1, 2)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return ShippedTableLevels()[static_cast<std::size_t>(std::get<0>(info.param))] +
                                    "_CameraBowMode" + std::to_string(std::get<1>(info.param));
                         });

// Other seeds draw other A/B groups (the camera bow mode among them) and other staggers and
// debris; a fresh install still gets through the whole table, every attempt cleared.
class AutoplayWholeTable : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(AutoplayWholeTable, AFreshInstallClearsEveryLevel) {
    DataFolder folder;
    GameSession session(folder, GetParam());
    ASSERT_TRUE(session.Ready());
    const int levels = static_cast<int>(ShippedTableLevels().size());
    Brakefin::AutoplayRun run(session.app, *session.world, *session.main, Options(levels));
    ASSERT_TRUE(run.Run()) << run.Error();
    ASSERT_EQ(static_cast<int>(run.Results().size()), levels);
    for (const Brakefin::AutoplayLevelResult& result : run.Results())
        EXPECT_TRUE(result.cleared) << Brakefin::AutoplayRun::ResultLine(result);
    EXPECT_EQ(session.main->GetUserData().LevelIndex(), levels);
}

INSTANTIATE_TEST_SUITE_P(Seeds, AutoplayWholeTable, ::testing::Values(2u, 3u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return "Seed" + std::to_string(info.param);
                         });

TEST(AutoplayProgress, ARestartInTheSameDataFolderContinuesAtTheSavedLevel) {
    DataFolder folder;
    folder.StoreProgress(0);
    {
        GameSession first(folder);
        ASSERT_TRUE(first.Ready());
        Brakefin::AutoplayRun run(first.app, *first.world, *first.main, Options(1));
        ASSERT_TRUE(run.Run()) << run.Error();
        ASSERT_TRUE(run.Results().front().cleared);
    }
    GameSession second(folder);
    ASSERT_TRUE(second.Ready());
    second.app.Frame(*second.world, 1.0f / 60.0f);
    EXPECT_EQ(second.main->GetUserData().LevelIndex(), 1);
    ASSERT_NE(second.main->CurrentLevel(), nullptr);
    EXPECT_EQ(second.main->CurrentLevel()->gameObject()->name, second.main->GetLevelTable()->LevelNameAt(1));
}

TEST(AutoplayFail, ACannonBulletFailsTheLevelAndTheSameLevelIsLoadedAgain) {
    // Level4, the table's third level, has a cannon; with nobody at the bow its first bullet
    // reaches the player.
    DataFolder folder;
    folder.StoreProgress(2);
    GameSession session(folder);
    ASSERT_TRUE(session.Ready());
    Brakefin::AutoplayOptions options = Options(1);
    options.play = false;
    options.maxFailsInARow = 2;
    Brakefin::AutoplayRun run(session.app, *session.world, *session.main, options);
    ASSERT_TRUE(run.Run()) << run.Error();
    ASSERT_EQ(run.Results().size(), 1u);
    EXPECT_FALSE(run.Results().front().cleared);

    // The run ended on the next level's load: the same index, the same level, nothing saved.
    EXPECT_EQ(session.main->GetUserData().LevelIndex(), 2);
    ASSERT_NE(session.main->CurrentLevel(), nullptr);
    EXPECT_FALSE(session.main->CurrentLevel()->End());
    EXPECT_EQ(session.main->CurrentLevel()->gameObject()->name, session.main->GetLevelTable()->LevelNameAt(2));

    int starts = 0, ends = 0, fails = 0;
    ExpectLevelEventShapes(folder, starts, ends, fails);
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(fails, 1);
}

TEST(AutoplayInterstitial, ShownAfterAClearOnceSixtySecondsOfPlayHavePassedAndClosesByItself) {
    // The table's fifth level, then its sixth.
    DataFolder folder;
    folder.StoreProgress(4);
    GameSession session(folder);
    ASSERT_TRUE(session.Ready());
    Norvik::HyperCasual::SystemService& hub = *session.main->systemService;

    // A first clear well inside the first minute: no ad.
    bool adBeforeMinute = false;
    Brakefin::AutoplayRun early(session.app, *session.world, *session.main, Options(1));
    ASSERT_TRUE(early.Run(nullptr, [&](const Brakefin::AutoplayRun&) {
        adBeforeMinute = adBeforeMinute || hub.AdPlaying();
        return true;
    })) << early.Error();
    ASSERT_TRUE(early.Results().front().cleared);
    EXPECT_FALSE(adBeforeMinute);

    // Stand in the next level until the minute is over, then clear it.
    Brakefin::AutoplayOptions idle = Options(1);
    idle.play = false;
    idle.maxLevelSeconds = 120.0;
    Brakefin::AutoplayRun waiting(session.app, *session.world, *session.main, idle);
    waiting.Run(nullptr, [&](const Brakefin::AutoplayRun&) { return hub.InterstitialTimer() < 61.0f; });
    ASSERT_GE(hub.InterstitialTimer(), 61.0f);

    bool adShown = false, adClosed = false;
    Brakefin::AutoplayRun late(session.app, *session.world, *session.main, Options(1));
    ASSERT_TRUE(late.Run(nullptr, [&](const Brakefin::AutoplayRun&) {
        if (hub.AdPlaying()) adShown = true;
        else if (adShown) adClosed = true;
        return true;
    })) << late.Error();
    ASSERT_TRUE(late.Results().front().cleared);
    EXPECT_TRUE(adShown);
    // The run only ends once the next level has loaded, so the ad ended without any input.
    EXPECT_TRUE(adClosed);
    EXPECT_TRUE(hub.LastInterstitialShown());
    EXPECT_LT(hub.InterstitialTimer(), 10.0f);
}

TEST(AutoplayHoldBow, ClearsALevelByMovingTheCursorAndHoldingToCharge) {
    DataFolder folder;
    folder.StoreProgress(0);
    GameSession session(folder);
    ASSERT_TRUE(session.Ready());
    // Level 1 placed in the scene, which Main plays instead of loading it, with the
    // hold-to-charge bow in place of the drag bow.
    auto levelTemplate = Engine::Resources::Load<Engine::Template>("Levels/Level1");
    auto holdBow = Engine::Resources::Load<Engine::Template>("Templates/Player/HoldBowPlayer");
    ASSERT_TRUE(levelTemplate && holdBow);
    Engine::GameObject* placed = Engine::Instantiate(levelTemplate, session.main->transform());
    ASSERT_NE(placed, nullptr);
    Game::Player* dragBow = placed->GetComponentInChildren<Game::Player>();
    ASSERT_NE(dragBow, nullptr);
    const glm::vec3 stand = dragBow->transform()->localPosition();
    Engine::DestroyImmediate(dragBow->gameObject());
    Engine::GameObject* player = Engine::Instantiate(holdBow, placed->transform());
    ASSERT_NE(player, nullptr);
    player->transform()->SetLocalPosition(stand);

    Brakefin::AutoplayRun run(session.app, *session.world, *session.main, Options(1));
    bool heldBow = false;
    ASSERT_TRUE(run.Run(nullptr, [&](const Brakefin::AutoplayRun&) {
        if (Game::Level* level = session.main->CurrentLevel(); level && level->GetPlayer())
            heldBow = heldBow || dynamic_cast<Game::BowLauncherHold*>(level->GetPlayer()->bowLauncher.get()) != nullptr;
        return true;
    })) << run.Error();
    EXPECT_TRUE(heldBow);
    ASSERT_EQ(run.Results().size(), 1u);
    EXPECT_TRUE(run.Results().front().cleared) << Brakefin::AutoplayRun::ResultLine(run.Results().front());
    EXPECT_LE(run.Results().front().shots, kMaxShotsPerEnemy) << Brakefin::AutoplayRun::ResultLine(run.Results().front());
}
