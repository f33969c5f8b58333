// The shipped walking enemy on a small floor: with its ground keeping off it walks over the edge;
// on, it turns back at the edge (or stops there), and it keeps out of a circle round its goal.

#include <algorithm>
#include <memory>

#include "tests/game/ragdoll/EnemyTemplateFixture.h"

namespace RagdollTest {
namespace {

constexpr float kFloorHalfLength = 3.0f;

struct EdgeCase {
    const char* name;
    bool enabled;
    bool turnBack;
    float goalKeepAway;     ///< round a goal 6 m ahead of the start; 0: no goal
    bool staysOnFloor;
    float farthestAtMost;   ///< m along the heading the hips may reach
    bool walksBack;         ///< comes back at least a metre from its farthest point
};

TEST(WalkerGroundEdge, KeepsTheWalkerOnItsGroundAndOutOfItsGoalsCircle) {
    const EdgeCase cases[] = {
        {"off: walks over the edge", false, true, 0.0f, false, 100.0f, false},
        {"turns back at the edge", true, true, 0.0f, true, kFloorHalfLength, true},
        {"stops at the edge", true, false, 0.0f, true, kFloorHalfLength, false},
        {"turns back at the goal's circle", true, true, 4.5f, true, 6.0f - 4.5f + 0.3f, true},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EnemyWorld w({6.0f, 2.0f * kFloorHalfLength});
        auto e = w.Spawn("WalkingEnemy");
        ASSERT_NE(e.walker, nullptr);
        auto settings = std::make_shared<PIDRagdoll::WalkerFkPidSettings>(*e.walker->settings);
        settings->groundEdge.enabled = c.enabled;
        settings->groundEdge.turnBack = c.turnBack;
        settings->groundEdge.goalKeepAway = c.goalKeepAway;
        settings->groundEdge.goalFieldAngle = 0.0f;
        e.walker->settings = settings;
        if (c.goalKeepAway > 0.0f) {
            Engine::GameObject* goal = w.world.CreateObject("Goal");
            goal->transform()->SetPosition({0.0f, 1.3f, 6.0f});
            e.walker->goalTarget = goal;
        }
        const glm::vec3 heading = e.Heading();
        float farthest = 0.0f, last = 0.0f, lowest = 10.0f;
        for (int i = 0; i < w.StepsOf(30.0f); ++i) {
            w.Step();
            last = glm::dot(Flat(e.hips->position()), heading);
            farthest = std::max(farthest, last);
            lowest = std::min(lowest, e.hips->position().y);
        }
        EXPECT_EQ(lowest > 0.0f, c.staysOnFloor) << "lowest hips height " << lowest << " m";
        EXPECT_LE(farthest, c.farthestAtMost);
        EXPECT_EQ(farthest - last > 1.0f, c.walksBack) << "farthest " << farthest << " m, at the end " << last << " m";
    }
}

}  // namespace
}  // namespace RagdollTest
