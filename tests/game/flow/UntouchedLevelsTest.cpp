// Every shipped level left alone for two minutes: only the player decides a level, so no enemy
// dies and the level never clears by itself (walkers keep to their ground); a cannon bullet
// failing the level is the one outcome the player's absence may bring.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/ragdoll/RagdollHealth.h"
#include "tests/game/flow/GameSceneRun.h"

namespace {

using GameSceneTest::GameSceneRun;
using GameSceneTest::LevelAlone;
using GameSceneTest::RunOptions;

constexpr float kUntouchedSeconds = 120.0f;
constexpr int kCheckEveryFrames = 10;

std::vector<std::string> ShippedLevels() {
    std::vector<std::string> names;
    for (int n = 1; n <= 20; ++n) names.push_back("Level" + std::to_string(n));
    for (int n = 1; n <= 3; ++n) names.push_back("AimCamera" + std::to_string(n));
    return names;
}

class UntouchedLevel : public ::testing::TestWithParam<std::string> {};

TEST_P(UntouchedLevel, NoEnemyDiesAndOnlyACannonEndsIt) {
    const std::string name = GetParam();
    GameSceneRun run(LevelAlone(name));
    ASSERT_TRUE(run.PlayUntilLevel(name, 2.0f));

    std::set<std::string> died;
    int cleared = 0;
    const int frames = static_cast<int>(kUntouchedSeconds / GameSceneRun::frameTime);
    for (int frame = 0; frame < frames; frame += kCheckEveryFrames) {
        run.Frames(kCheckEveryFrames);
        Game::Level* level = run.Level();
        if (!level) continue;  // between a fail and the reload
        if (level->End() && level->Cleared() && !level->Failed()) ++cleared;
        for (auto* enemy : level->gameObject()->GetComponentsInChildren<PIDRagdoll::RagdollHealth>(true))
            if (!enemy->IsAlive()) died.insert(enemy->gameObject()->name);
    }
    EXPECT_EQ(cleared, 0) << name << " cleared itself";
    EXPECT_TRUE(died.empty()) << name << ": " << testing::PrintToString(died) << " died untouched";
}

INSTANTIATE_TEST_SUITE_P(Shipped, UntouchedLevel, ::testing::ValuesIn(ShippedLevels()),
                         [](const auto& info) { return info.param; });

}  // namespace
