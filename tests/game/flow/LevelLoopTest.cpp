// The level loop on the shipped game scene and levels: start-up, clear, fail, reload and level
// moves through the real input path, the missing-level stop and the interstitial attempts.

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/Transform.h"
#include "engine/platform/Display.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/bow/AimReticle.h"
#include "game/bow/BowLauncher.h"
#include "game/bow/Player.h"
#include "game/flow/LevelComplete.h"
#include "game/flow/LevelFailed.h"
#include "game/flow/LevelNumberLabel.h"
#include "game/flow/LevelTable.h"
#include "game/flow/ReloadButton.h"
#include "game/hazards/CannonLauncher.h"
#include "game/ragdoll/RagdollLevelManager.h"
#include "services/DebugMenuBase.h"
#include "tests/game/flow/GameSceneRun.h"

namespace GameSceneTest {
namespace {

using Engine::LogType;

// The run is read through run.main on every call instead of caching a component, so the same
// helper works before and after a level has been swapped.
bool BannerShown(const GameSceneRun& run) { return run.main->levelComplete->main->enabled(); }
bool FailMessageShown(const GameSceneRun& run) { return run.main->levelFailed->messageText->enabled(); }
std::string LabelText(const GameSceneRun& run) {
    return run.main->levelNumberLabel->GetComponent<Engine::Text>()->text;
}

// Serialises a table in the shape of a shipped resource, so a made-up list goes through the normal
// resource loading. An empty vector is valid here and gives a table with no levels.
std::string TableJson(const std::vector<std::string>& names) {
    Engine::Json json{{"$type", "LevelTable"}, {"levelNames", names}};
    return json.dump();
}

/// A table of the first five levels, so the loop's end does not move when the shipped table grows.
RunOptions FiveLevelTable(int levelIndex = 0) {
    RunOptions options;
    // The variant name has to match the suffix of the resource key set below,
    // LevelTable_five_levels, because the table is looked up by that name.
    options.levelTable = "five_levels";
    options.levelIndex = levelIndex;
    options.extraResources["LevelTables/LevelTable_five_levels.json"] =
        TableJson({"Level1", "Level2", "Level3", "Level4", "Level5"});
    return options;
}

TEST(GameStartUp, StartsTheHubThenLoadsTheFirstLevelOfTheAssignedTable) {
    LogLines log;
    GameSceneRun run;
    run.Frame();
    ASSERT_NE(run.main->GetLevelTable(), nullptr);
    EXPECT_EQ(run.main->GetLevelTable()->VariantName(), "13_a");
    EXPECT_EQ(run.main->GetAbTests()->LevelTableName(), "13_a");
    EXPECT_EQ(run.LevelName(), "Level1");
    EXPECT_TRUE(run.main->LevelRoutineRunning());
    EXPECT_EQ(LabelText(run), "Level 1");
    // The hub was started in the same first frame, before the level loaded.
    EXPECT_EQ(log.Count("SystemService.ManualStart: refreshRate="), 1);
    // One frame is enough for the analytics object to exist, which the level start event counted
    // below depends on.
    EXPECT_NE(run.hub->GetAnalytics(), nullptr);
    // Level1 aims without the camera and the scene has no legacy reticle: the main reticle is
    // used and not centre-fixed.
    EXPECT_FALSE(run.main->GetAimReticle()->IsCenterFixed());
    run.Play(1.0f);
    EXPECT_EQ(run.AnalyticsEventCount("level_start"), 1);
}

// Each level gets a run of its own, so a kill or a loaded level in one case cannot affect the
// next. Standing still for two seconds shows that the ragdolls do not die from settling and that
// the level does not end by itself.
TEST(ShippedLevels, EachHasAPlayerToHitAndEnemiesThatSurviveStandingStill) {
    struct Case {
        int index;
        const char* name;
        int enemies;
    };
    // Only the first element names Case; that fixes the type of the list, and the remaining braces
    // convert to it.
    for (Case c : {Case{0, "Level1", 1}, {1, "Level2", 2}, {2, "Level3", 1}, {3, "Level4", 1}, {4, "Level5", 1}}) {
        GameSceneRun run(FiveLevelTable(c.index));
        run.Frame();
        // The name is checked first because the enemy counts in the table only mean something for
        // the level they were written for.
        ASSERT_EQ(run.LevelName(), c.name);
        ASSERT_NE(run.Level()->GetPlayer(), nullptr) << c.name;
        EXPECT_NE(run.Level()->transform()->Find("Player/HitVolume"), nullptr) << c.name;
        ASSERT_NE(run.Level()->RagdollLevelManager(), nullptr) << c.name;
        EXPECT_EQ(run.Level()->RagdollLevelManager()->TotalCount(), c.enemies) << c.name;
        run.Play(2.0f);  // the cannon of Level4 takes longer than this to reach the player
        EXPECT_EQ(run.Level()->RagdollLevelManager()->AliveCount(), c.enemies) << c.name;
        EXPECT_FALSE(run.Level()->End()) << c.name;
    }
}

TEST(GameStartUp, TargetFrameRateFollowsTheDisplayUpToSixty) {
    struct Case {
        Engine::RefreshRate rate;
        int expected;
    };
    // The rate is a fraction and is rounded, not truncated: 60000/1001 is about 59.94 and must
    // give 60, where truncation would give 59. Rates above 60 are capped, and lower ones such as
    // 50 and 30 pass through.
    for (Case c : {Case{{120, 1}, 60}, {{90, 1}, 60}, {{60000, 1001}, 60}, {{50, 1}, 50}, {{30, 1}, 30}}) {
        // The override is set before the run is built, so the start-up in its first frame already
        // sees it.
        Engine::Display::SetRefreshRateOverride(c.rate);
        GameSceneRun run;
        run.Frame();
        EXPECT_EQ(Engine::Application::targetFrameRate(), c.expected) << c.rate.numerator << "/" << c.rate.denominator;
    }
    // The override is static and outlives the run. Without this reset, later tests in the same
    // process would start with the 30 Hz of the last case.
    Engine::Display::SetRefreshRateOverride(std::nullopt);
}

// The active flags are counted over all variants, so a second reticle left on fails the test even
// when the chosen one is right. The chosen one here is the first entry.
TEST(GameStartUp, ChosenReticleVariantIsTheOnlyActiveOne) {
    GameSceneRun run;
    run.Frame();
    int active = 0;
    for (const Game::ReticleVariant& variant : run.main->reticleVariants)
        if (variant.reticle->gameObject()->activeSelf()) ++active;
    EXPECT_EQ(active, 1);
    EXPECT_EQ(run.main->GetAimReticle(), run.main->reticleVariants[0].reticle.get());
}

// Gives null when the level has no player, so callers assert on the result before they use it. It
// looks the bow up anew each time, because a reload replaces the level and its player.
Game::BowLauncher* Bow(const GameSceneRun& run) {
    return run.Level()->GetPlayer() ? run.Level()->GetPlayer()->bowLauncher.get() : nullptr;
}

TEST(LevelInput, PressReleasedDuringTheInputLockNeverReachesTheBow) {
    GameSceneRun run;
    run.Frame();
    ASSERT_NE(Bow(run), nullptr);
    const glm::vec2 centre = GameSceneRun::ScreenPoint(0.5f, 0.5f);
    // Input is scripted by frame number, so press and release are both queued before any frame
    // runs. NextFrame is the first frame that can still see them.
    run.script.Press(run.NextFrame(), centre);
    run.script.Release(run.NextFrame() + 12, centre);  // 0.2 s
    // Thirty frames are half a second, well past the release at frame 12. The loop therefore also
    // catches a press that was remembered during the lock and delivered late.
    for (int i = 0; i < 30; ++i) {
        run.Frame();
        ASSERT_FALSE(Bow(run)->IsDragging()) << "frame " << i;
    }
    // A second press after the lock shows that the bow does respond; without it the loop above
    // would also pass with a bow that ignores all input.
    run.script.Press(run.NextFrame(), centre);
    run.Frames(3);
    EXPECT_TRUE(Bow(run)->IsDragging());
}

// The counterpart of the released press: the finger stays down, so no new press event comes after
// the lock. The bow has to pick up the held state, between 0.25 s and 0.40 s after the press.
TEST(LevelInput, PressHeldPastTheInputLockReachesTheBowWhenTheLockEnds) {
    GameSceneRun run;
    run.Frame();
    ASSERT_NE(Bow(run), nullptr);
    const glm::vec2 centre = GameSceneRun::ScreenPoint(0.5f, 0.5f);
    run.script.Press(run.NextFrame(), centre);
    run.Play(0.25f);
    EXPECT_FALSE(Bow(run)->IsDragging());
    run.Play(0.15f);
    EXPECT_TRUE(Bow(run)->IsDragging());
}

TEST(GameStartUp, HiddenTapCodeOfTheSceneOpensTheDebugMenu) {
    GameSceneRun run;
    run.Play(1.0f);
    // The ninths of the screen are the digits, 1 2 3 along the bottom row, 7 8 9 along the top.
    for (char digit : std::string("7931")) {
        // Digits become zero-based cells: the remainder by 3 is the column and the quotient the
        // row, and adding 0.5 aims at the middle of the cell. For 7 the index is 6, column 0 and
        // row 2, so the tap lands at (1/6, 5/6). The code walks the four corners from top left,
        // clockwise.
        const int index = digit - '1';
        run.Tap(GameSceneRun::ScreenPoint((static_cast<float>(index % 3) + 0.5f) / 3.0f, (static_cast<float>(index / 3) + 0.5f) / 3.0f));
    }
    // The argument true includes inactive objects, so a menu that exists but stayed hidden fails
    // on Visible below and not on the null check.
    auto* menu = run.hub->canvasTransform->gameObject()->GetComponentInChildren<Norvik::DebugMenuBase>(true);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->Visible());
}

// Follows one clear through its stages in order: detected, banner shown, next level loaded and
// progress stored. The checks between the stages pin the order, so moving the save or the banner
// earlier breaks the test.
TEST(LevelLoop, KillingEveryEnemyClearsAdvancesAndSaves) {
    LogLines log;
    GameSceneRun run(FiveLevelTable());
    run.Frame();
    ASSERT_EQ(run.LevelName(), "Level1");
    run.KillEveryEnemy();
    run.Frame();
    EXPECT_TRUE(run.Level()->Cleared());
    EXPECT_FALSE(BannerShown(run));  // the banner waits clearShowDelay
    run.Play(0.85f);
    EXPECT_TRUE(BannerShown(run));
    EXPECT_EQ(log.Count("[LevelLoop] LevelIndex=0 levelCount=5 justLooped=False"), 1);
    EXPECT_EQ(run.StoredLevelIndex(), 0);  // saved only after clearDisplayDuration
    // The wait is bounded in game time, so a loop that hangs ends as a failed assertion and not as
    // an endless test.
    ASSERT_TRUE(run.PlayUntilLevel("Level2", 5.0f));
    EXPECT_EQ(run.StoredLevelIndex(), 1);
    EXPECT_EQ(run.main->GetUserData().LevelIndex(), 1);
    EXPECT_FALSE(BannerShown(run));
    EXPECT_EQ(LabelText(run), "Level 2");
    run.Play(1.0f);
    EXPECT_EQ(run.AnalyticsEventCount("level_end"), 1);
}

TEST(LevelLoop, WithoutAShowDelayTheBannerAppearsInTheFrameThatDetectsTheClear) {
    GameSceneRun run;
    // Set before the first frame, so the level loop has not yet reached the point where it uses
    // the delay.
    run.main->clearShowDelay = 0.0f;
    run.Frame();
    run.KillEveryEnemy();
    run.Frame();
    EXPECT_TRUE(run.Level()->Cleared());
    EXPECT_TRUE(BannerShown(run));
}

// The stored index is not wrapped back to 0. It goes from 4 to 5, position 5 mod 5 = 0 plays
// Level1, and the label shows index plus one, which is Level 6.
TEST(LevelLoop, ClearingTheLastLevelLoopsAndKeepsCounting) {
    LogLines log;
    GameSceneRun run(FiveLevelTable(4));
    run.Frame();
    ASSERT_EQ(run.LevelName(), "Level5");
    EXPECT_EQ(LabelText(run), "Level 5");
    run.KillEveryEnemy();
    ASSERT_TRUE(run.PlayUntilLevel("Level1", 6.0f));
    EXPECT_EQ(log.Count("[LevelLoop] LevelIndex=4 levelCount=5 justLooped=True"), 1);
    EXPECT_EQ(run.StoredLevelIndex(), 5);
    EXPECT_EQ(LabelText(run), "Level 6");
}

TEST(LevelLoop, ProgressAtTheEdgesOfTheIndexRangeMovesOnToTheNextLevelOfTheTable) {
    // Adding one to the largest int or subtracting one from the smallest would overflow, so at
    // these edges the loop steps from the table position instead of the raw index.
    constexpr int kLargest = std::numeric_limits<int>::max(), kSmallest = std::numeric_limits<int>::min();
    {
        // 2147483647 plays position 2 of five; its clear leads to position 3.
        LogLines log;
        GameSceneRun run(FiveLevelTable(kLargest));
        run.Frame();
        ASSERT_EQ(run.LevelName(), "Level3");
        // The label is index plus one, and here that no longer fits in an int, so the sum has to
        // be made in a wider type.
        EXPECT_EQ(LabelText(run), "Level 2147483648");
        run.KillEveryEnemy();
        ASSERT_TRUE(run.PlayUntilLevel("Level4", 6.0f));
        EXPECT_EQ(log.Count("[LevelLoop] LevelIndex=2147483647 levelCount=5 justLooped=False"), 1);
        // The index was folded into the table before the step: 2147483647 mod 5 is 2, and one more
        // is 3. Counting restarts from there, which is why the label drops to Level 4.
        EXPECT_EQ(run.StoredLevelIndex(), 3);
        EXPECT_EQ(LabelText(run), "Level 4");
    }
    {
        // -2147483648 plays position 2 too; the previous-level button leads to position 1.
        GameSceneRun run(FiveLevelTable(kSmallest));
        run.Frame();
        ASSERT_EQ(run.LevelName(), "Level3");
        run.hub->SetEnableLevelMoveDebug(true);
        run.Frame();
        ASSERT_TRUE(run.hub->prevLevelButton);
        run.Tap(run.hub->prevLevelButton.get());
        ASSERT_TRUE(run.PlayUntilLevel("Level2", 0.5f));
        EXPECT_EQ(run.StoredLevelIndex(), 1);
    }
}

TEST(LevelLoop, PlayerHitFailsAndReloadsTheSameLevelWithoutSaving) {
    LogLines log;
    GameSceneRun run;
    run.Frame();
    // Kept to tell the reloaded level from the failed one. Both are called Level1, so the name
    // alone cannot show that a reload took place.
    Game::Level* first = run.Level();
    run.HitPlayer();
    ASSERT_TRUE(run.PlayUntil([&] { return first->End(); }, 1.0f));
    EXPECT_TRUE(first->Failed());
    EXPECT_FALSE(first->Cleared());
    run.Frame();
    EXPECT_EQ(log.Count("Failed! Restarting level..."), 1);
    EXPECT_TRUE(FailMessageShown(run));
    // Level may be null between the removal of the old level and the loading of the new one, so
    // the condition asks for a level that exists and differs.
    ASSERT_TRUE(run.PlayUntil([&] { return run.Level() && run.Level() != first; }, 3.0f));
    EXPECT_EQ(run.LevelName(), "Level1");
    EXPECT_FALSE(FailMessageShown(run));
    EXPECT_EQ(run.main->GetUserData().LevelIndex(), 0);
    EXPECT_EQ(run.StoredLevelIndex(), 0);
}

// No input is scripted, so the cannon alone must end the level. The limit of 10 s leaves room for
// its flight, which takes longer than the two seconds of the standing-still test.
TEST(LevelLoop, CannonOfLevel4HitsThePlayerAndFailsTheLevel) {
    GameSceneRun run(FiveLevelTable(3));
    run.Frame();
    ASSERT_EQ(run.LevelName(), "Level4");
    Game::Level* level = run.Level();
    ASSERT_TRUE(run.PlayUntil([&] { return level->End(); }, 10.0f));
    EXPECT_TRUE(level->Failed());
}

TEST(LevelLoop, KillingTheGunnerOfLevel4ExplodesItsCannon) {
    GameSceneRun run(FiveLevelTable(3));
    run.Frame();
    ASSERT_EQ(run.LevelName(), "Level4");
    // A Ref and not a plain pointer, because it turns false once the component is destroyed. The
    // check after the next frame relies on that; a plain pointer would dangle there.
    Engine::Ref<Game::CannonLauncher> cannon(run.Level()->gameObject()->GetComponentInChildren<Game::CannonLauncher>());
    ASSERT_TRUE(cannon);
    run.KillEveryEnemy();
    // The explosion happens within the kill itself, before another frame runs, while the removal
    // of the cannon shows one frame later.
    EXPECT_TRUE(cannon->Exploded());
    run.Frame();
    EXPECT_FALSE(cannon) << "the cannon is removed";
    EXPECT_TRUE(run.Level()->Cleared());
}

TEST(LevelLoop, ReloadButtonReloadsWithoutAFailOrAnInterstitial) {
    LogLines log;
    RunOptions options;
    // With no waiting time between interstitials, the interval cannot be what keeps the show count
    // at zero.
    options.interstitialInterval = 0.0f;
    GameSceneRun run(options);
    run.Play(1.0f);
    Game::Level* first = run.Level();
    auto* button = run.root->GetComponentInChildren<Game::ReloadButton>();
    ASSERT_NE(button, nullptr);
    run.Tap(button);
    EXPECT_TRUE(first->Failed());  // the reload ends the level at once
    ASSERT_TRUE(run.PlayUntil([&] { return run.Level() && run.Level() != first; }, 0.5f));
    EXPECT_EQ(run.LevelName(), "Level1");
    // A reload marks the level as failed but skips the fail presentation, so neither the log line,
    // the message nor the fail event may appear.
    EXPECT_EQ(log.Count("Failed! Restarting level..."), 0);
    EXPECT_FALSE(FailMessageShown(run));
    run.Play(1.0f);
    EXPECT_EQ(run.adSdk->ShowRequestCount(), 0);
    EXPECT_EQ(run.AnalyticsEventCount("nv_level_fail"), 0);
    EXPECT_EQ(run.StoredLevelIndex(), 0);
}

// The request arrives while Level1 shows its clear, so it cannot act on that level any more. It
// stays pending and is consumed in Level2, where it wins over the clear: the index stays at 1
// instead of moving to 2.
TEST(LevelLoop, ReloadDuringTheClearPresentationReloadsTheNextLevelInsteadOfJudgingIt) {
    GameSceneRun run;
    run.Frame();
    run.KillEveryEnemy();
    // One second is past the banner delay but before the advance, which puts the request in the
    // middle of the presentation.
    run.Play(1.0f);
    run.main->RequestReload();
    ASSERT_TRUE(run.PlayUntilLevel("Level2", 5.0f));
    Game::Level* second = run.Level();
    run.KillEveryEnemy();
    run.Frame();
    EXPECT_TRUE(second->Cleared());
    ASSERT_TRUE(run.PlayUntil([&] { return run.Level() != second; }, 0.5f));
    EXPECT_EQ(run.LevelName(), "Level2");  // reloaded, not advanced
    EXPECT_EQ(run.StoredLevelIndex(), 1);
}

TEST(LevelLoop, PendingReloadIsConsumedBeforeAPendingMove) {
    GameSceneRun run;
    run.Frame();
    Game::Level* first = run.Level();
    // Both requests are made between two frames, so the loop finds them pending together and its
    // own order decides, not the order of the calls.
    run.main->RequestReload();
    run.hub->OnNextLevelButton();
    // The next routine reloads the same index, then applies the move as soon as it has loaded.
    ASSERT_TRUE(run.PlayUntil([&] { return run.Level() != first; }, 0.2f));
    EXPECT_EQ(run.LevelName(), "Level1");
    ASSERT_TRUE(run.PlayUntilLevel("Level2", 0.2f));
    EXPECT_EQ(run.StoredLevelIndex(), 1);
}

TEST(LevelMoveDebug, NextAndPreviousButtonsMoveSaveAndStayInsideTheTable) {
    GameSceneRun run(FiveLevelTable());
    run.Frame();
    run.hub->SetEnableLevelMoveDebug(true);
    // The buttons are read only after a frame has run with the setting on, as the hub needs that
    // frame to provide them.
    run.Frame();
    ASSERT_TRUE(run.hub->nextLevelButton);
    run.Tap(run.hub->nextLevelButton.get());
    ASSERT_TRUE(run.PlayUntilLevel("Level2", 0.5f));
    EXPECT_EQ(run.StoredLevelIndex(), 1);

    run.Tap(run.hub->prevLevelButton.get());
    ASSERT_TRUE(run.PlayUntilLevel("Level1", 0.5f));
    // Below index 0 the table wraps: -1 plays the last level of the table.
    run.Tap(run.hub->prevLevelButton.get());
    ASSERT_TRUE(run.PlayUntilLevel("Level5", 0.5f));
    // The raw index is stored, not the wrapped position 4, so a later step continues from -1.
    EXPECT_EQ(run.StoredLevelIndex(), -1);
    EXPECT_EQ(run.main->GetUserData().LevelIndex(), -1);
    run.Play(1.0f);
    // Debug moves leave a level without finishing it, so they must not count as a clear or a fail
    // in analytics.
    EXPECT_EQ(run.AnalyticsEventCount("level_end"), 0);
    EXPECT_EQ(run.AnalyticsEventCount("nv_level_fail"), 0);
}

TEST(LevelLoop, MissingLevelStopsTheLoop) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
    };
    // The two path cases step out of the Levels folder with "..". The last one leads back to a
    // shipped level if the resource folder is named resources, so a mere check that the file
    // exists would accept it.
    for (const Case& c : {Case{"unknown name", {"NoSuchLevel"}},
                          Case{"name leaving the level folder", {"../Scenes/Game"}},
                          Case{"name leaving the resources", {"../../resources/Levels/Level1"}},
                          Case{"empty table", {}}}) {
        LogLines log;
        RunOptions options;
        options.levelTable = "test_table";
        options.extraResources["LevelTables/LevelTable_test_table.json"] = TableJson(c.names);
        GameSceneRun run(options);
        run.Play(1.0f);
        EXPECT_EQ(log.Count("レベルがないよ!! levelIndex=0", LogType::Exception), 1) << c.what;
        EXPECT_EQ(run.Level(), nullptr) << c.what;
        // The loop stops by waiting and not by ending: the routine still counts as running, no
        // level is loaded, and the message is logged once instead of every frame.
        EXPECT_TRUE(run.main->LevelRoutineRunning()) << c.what;
        EXPECT_EQ(run.world->FindObjectsOfType<Game::Main>(true).size(), 1u) << c.what;
    }
}

TEST(Interstitials, AttemptedAfterAFailOrAClearAsThePolicyAllows) {
    struct Case {
        const char* table;
        bool clear;
        int expectedShows;
    };
    // The policy is found by the table's variant name. 13_a shows one after a fail and after a
    // clear, while 13_a_failoff shows one only after a clear.
    for (Case c : {Case{"13_a", false, 1}, {"13_a_failoff", false, 0}, {"13_a_failoff", true, 1}, {"13_a", true, 1}}) {
        RunOptions options;
        options.levelTable = c.table;
        options.levelIndex = 3;  // past the first clears, which never see an interstitial
        options.interstitialInterval = 0.0f;
        GameSceneRun run(options);
        run.Play(1.0f);  // the ad SDK initialises and loads
        if (c.clear) {
            run.KillEveryEnemy();
        } else {
            run.HitPlayer();
        }
        run.Play(5.0f);
        EXPECT_EQ(run.adSdk->ShowRequestCount(), c.expectedShows) << c.table << (c.clear ? " clear" : " fail");
    }
}

TEST(Interstitials, NoneBeforeAFreshInstallHasClearedThreeLevels) {
    RunOptions options;
    // No stored index at all, unlike a stored 0, so the run has to begin from the state of a first
    // launch.
    options.levelIndex = std::nullopt;
    options.interstitialInterval = 0.0f;
    GameSceneRun run(options);
    run.Play(1.0f);  // the ad SDK initialises and loads
    struct Step {
        bool clear;
        int levelIndexAfter;
        int showsAfter;
    };
    // Fail the first level, clear three, fail the fourth: only the clear of the third level and
    // what follows may show one.
    for (Step step : {Step{false, 0, 0}, {true, 1, 0}, {true, 2, 0}, {true, 3, 1}, {false, 3, 2}}) {
        const std::string name = run.LevelName();
        const Game::Level* attempt = run.Level();
        if (step.clear) run.KillEveryEnemy();
        else run.HitPlayer();
        // Waiting for the ad to finish as well keeps the next step from acting on a level while an
        // interstitial still covers it.
        ASSERT_TRUE(run.PlayUntil([&] { return run.Level() != attempt && !run.hub->AdPlaying(); }, 15.0f))
            << name << (step.clear ? " clear" : " fail");
        EXPECT_EQ(run.main->GetUserData().LevelIndex(), step.levelIndexAfter) << name;
        EXPECT_EQ(run.adSdk->ShowRequestCount(), step.showsAfter) << name << (step.clear ? " clear" : " fail");
    }
}

}  // namespace
}  // namespace GameSceneTest
