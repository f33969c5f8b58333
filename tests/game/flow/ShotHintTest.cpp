// The first-level hint on the shipped game scene: a new player sees the hand until the first
// shot, the save record remembers it, and nobody else ever sees it.

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/ShotHint.h"
#include "tests/game/flow/GameSceneRun.h"

namespace GameSceneTest {
namespace {

bool HintShown(const GameSceneRun& run) { return run.main->shotHint && run.main->shotHint->Visible(); }

/// A drag down and far to the side from the middle of the screen and a release, as a finger
/// shoots: the bow turns well away from Level 1's enemy, so the shot misses and the level goes on.
void Shoot(GameSceneRun& run) {
    run.script.Drag(run.NextFrame(), GameSceneRun::ScreenPoint(0.5f, 0.5f), GameSceneRun::ScreenPoint(0.9f, 0.3f), 30);
    run.Play(1.0f);
}

bool StoredHintDone(const GameSceneRun& run) {
    Norvik::HyperCasual::SaveData saved;
    Engine::Json json;
    std::string error;
    if (!Engine::Records::ParseText(run.store->GetString(Norvik::HyperCasual::SystemService::saveDataKey), json, error))
        return false;
    Engine::Records::FromJson(json, saved);
    Game::UserData user;
    if (!Engine::Records::ParseText(saved.userData, json, error)) return false;
    Engine::Records::FromJson(json, user);
    return user.ShotHintDone();
}

TEST(ShotHint, FreshInstallSeesTheHandUntilTheFirstShotAndNeverAgain) {
    RunOptions options;
    options.levelIndex = std::nullopt;
    GameSceneRun run(options);
    run.Play(0.5f);  // past the level's input lock
    ASSERT_TRUE(HintShown(run)) << "a new player's first level shows the hint";

    // The hand moves down and back while nothing happens.
    auto* hand = run.main->shotHint->hand->GetComponent<Engine::RectTransform>();
    float lowest = hand->anchoredPosition.y, highest = lowest;
    for (int i = 0; i < 120; ++i) {
        run.Frame();
        lowest = std::min(lowest, hand->anchoredPosition.y);
        highest = std::max(highest, hand->anchoredPosition.y);
    }
    EXPECT_NEAR(highest - lowest, run.main->shotHint->dragDistance, 1.0f);
    EXPECT_TRUE(HintShown(run));
    EXPECT_FALSE(StoredHintDone(run));

    Shoot(run);
    EXPECT_FALSE(HintShown(run)) << "the first shot hides it";
    EXPECT_TRUE(StoredHintDone(run)) << "and the save record remembers it";

    const Game::Level* attempt = run.Level();
    run.main->RequestReload();
    ASSERT_TRUE(run.PlayUntil([&] { return run.Level() != attempt; }, 3.0f));
    run.Play(0.5f);
    EXPECT_FALSE(HintShown(run)) << "the same level started again shows nothing";
}

TEST(ShotHint, StoredRecordsDecideAtStart) {
    struct Case {
        const char* stored;
        bool shown;
    };
    for (Case c : {Case{R"({"levelIndex":0})", true},                       // written before the hint existed, never shot
                   {R"({"levelIndex":0,"shotHintDone":true})", false},    // a second start after the first shot
                   {R"({"levelIndex":4})", false}}) {                     // an older player on a later level
        RunOptions options;
        options.userDataJson = c.stored;
        GameSceneRun run(options);
        run.Play(0.5f);
        EXPECT_EQ(HintShown(run), c.shown) << c.stored;
    }
}

}  // namespace
}  // namespace GameSceneTest
