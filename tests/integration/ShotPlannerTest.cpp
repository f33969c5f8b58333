// The bot's shot planner on a shipped level: what lies on the field between the bow and an enemy
// decides whether a shot is planned at all.

#include <gtest/gtest.h>

#include "app/ShotPlanner.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "game/bow/BowLauncher.h"
#include "game/bow/Player.h"
#include "game/flow/Level.h"
#include "game/ragdoll/BodyPartHp.h"
#include "game/ragdoll/RagdollHealth.h"
#include "tests/integration/GameSession.h"

namespace {

using Integration::DataFolder;
using Integration::GameSession;

constexpr int kEnemyLayer = 13;

TEST(ShotPlannerBlockers, ABodyPartCutLooseOntoTheLineStopsTheShotBehindIt) {
    DataFolder folder;
    folder.StoreProgress(0);
    GameSession session(folder);
    ASSERT_TRUE(session.Ready());
    Game::Level* level = nullptr;
    Game::BowLauncher* bow = nullptr;
    for (int frame = 0; frame < 600 && !(bow && bow->NockedArrow()); ++frame) {
        session.app.Frame(*session.world, 1.0f / 60.0f);
        level = session.main->CurrentLevel();
        Game::Player* player = level ? level->GetPlayer() : nullptr;
        bow = player ? player->bowLauncher.get() : nullptr;
    }
    ASSERT_TRUE(bow && bow->NockedArrow());
    auto* enemy = level->gameObject()->GetComponentInChildren<PIDRagdoll::RagdollHealth>();
    ASSERT_TRUE(enemy && enemy->hips);

    Brakefin::ShotPlanner planner;
    const double now = session.world->clock.time;
    ASSERT_TRUE(planner.Plan(*level, *bow, 0.0f, now, false)) << "the enemy is in reach in the open";

    // A part no longer under any enemy, lying across every line from the bow to the enemy.
    Engine::GameObject* loose = session.world->CreateObject("LooseThigh");
    loose->SetLayer(kEnemyLayer);
    loose->transform()->SetParent(level->transform(), false);
    const glm::vec3 from = bow->launchPoint->position(), to = enemy->hips->transform()->position();
    loose->transform()->SetPosition(glm::mix(from, to, 0.5f));
    loose->AddComponent<Engine::BoxCollider>()->SetSize({8.0f, 4.0f, 0.2f});
    loose->AddComponent<Engine::RigidBody>()->SetIsKinematic(true);
    loose->AddComponent<Game::BodyPartHp>();
    EXPECT_FALSE(planner.Plan(*level, *bow, 0.0f, now, false));
}

}  // namespace
