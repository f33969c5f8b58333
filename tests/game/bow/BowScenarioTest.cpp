#include <gtest/gtest.h>

#include "bench/BowScenario.h"
#include "engine/resources/Resources.h"

namespace BowScenario {
namespace {

// The scenario the BowScenario executable prints, played the same way: a scripted finger
// through the event system against the gunner behind its plank wall.
TEST(BowScenarioTest, TheFingerKillsTheGunnerThroughTheWallBeforeTheCannonGetsTheBow) {
    Engine::Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
    Scenario scenario;
    ASSERT_EQ(scenario.Error(), "");
    Limits limits;
    limits.maxShots = 6;
    const Outcome o = scenario.Play(limits);

    EXPECT_TRUE(o.enemyDead) << "after " << o.shots << " shots and " << o.simulatedSeconds << " s";
    EXPECT_FALSE(o.levelFailed) << "a cannon bullet reached the bow";
    EXPECT_GE(o.shots, 1);
    EXPECT_LE(o.shots, limits.maxShots);
    EXPECT_EQ(o.deathReason, "AllBodyPartsDisconnected") << "the head is the kill zone";
    EXPECT_EQ(o.partsDisconnected, o.partCount);
    EXPECT_GE(o.hitPointsTaken, 1);
    EXPECT_GT(o.voxelsBroken, 0) << "the arrows went through the wall";
    EXPECT_LT(o.voxelsBroken, o.voxelCount);
    EXPECT_GE(o.bulletsFired, 1);
    EXPECT_TRUE(o.cannonExploded) << "the gunner's death takes its cannon with it";
    EXPECT_TRUE(o.levelCleared);
}

}  // namespace
}  // namespace BowScenario
