// Level on its own: the outcome flags, the clear rule and the switches it applies at start, on
// levels built from the shipped enemy template in a headless world.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/flow/Level.h"
#include "game/ragdoll/RagdollController.h"
#include "game/ragdoll/RagdollHealth.h"
#include "game/ragdoll/RagdollLevelManager.h"
#include "game/voxels/VoxelDebris.h"

namespace Game {
namespace {

// Builds a one-level world in steps: the constructor makes a sleeping level, the test adds enemies
// and sets switches, and Start wakes it. Switches are set before Start, since they are applied at
// the start. It stands apart from the fixture so that a test can build a fresh world for each pass
// of a loop.
class LevelBuilder {
public:
    LevelBuilder() {
        // Set first, because AddEnemies loads its template by a path relative to this root.
        Engine::Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
        Engine::PhysicsWorld::LoadProjectSettings();
        root = world.CreateObject("Level");
        root->SetActive(false);  // settings are in place before the level wakes, as in a template
        level = root->AddComponent<Level>();
    }

    /// An "Enemies" manager holding `count` standing enemies (one of them inactive when asked).
    Engine::GameObject* AddEnemies(int count, bool lastInactive = false) {
        Engine::GameObject* enemies = world.CreateObject("Enemies", root->transform());
        auto enemy = Engine::Resources::Load<Engine::Template>("Templates/Enemies/StandingEnemy");
        EXPECT_NE(enemy, nullptr);
        for (int i = 0; i < count && enemy; ++i) {
            Engine::GameObject* placed = Engine::Instantiate(enemy, enemies->transform());
            // Enemies stand in a row two units apart, so a count of 2 places them at x = 0 and x =
            // 2, both at z = 10.
            placed->transform()->SetLocalPosition({2.0f * static_cast<float>(i), 0.0f, 10.0f});
            // Only the last index is switched off: with a count of 2 that is the enemy at i = 1,
            // and the first stays active.
            if (lastInactive && i == count - 1) placed->SetActive(false);
        }
        // The manager joins once its enemies are already its children, and while the root is still
        // inactive.
        enemies->AddComponent<PIDRagdoll::RagdollLevelManager>();
        return enemies;
    }
    // Activation comes before ManualStart, so the level is awake when it starts. The null argument
    // means these levels run without a player.
    void Start() {
        root->SetActive(true);
        level->ManualStart(nullptr);
    }

    // Holds the objects that root and level point to, so both pointers are good only as long as
    // this builder lives.
    Engine::World world;
    Engine::GameObject* root = nullptr;
    Level* level = nullptr;
};

// GoogleTest makes a new fixture object for each test, so every TEST_F gets its own world and
// level.
class LevelFixture : public ::testing::Test, public LevelBuilder {};

// The two outcomes are not symmetrical: ForceClear still takes effect on a level that has already
// failed, while the next test shows OnFail being ignored after a clear.
TEST_F(LevelFixture, OutcomeFlagsLatchAndForceClearOverridesAFail) {
    Start();
    level->OnFail();
    EXPECT_TRUE(level->End());
    EXPECT_TRUE(level->Failed());
    EXPECT_FALSE(level->Cleared());
    level->ForceClear();
    EXPECT_TRUE(level->Cleared());
    EXPECT_TRUE(level->Failed());  // both hold; the loop judges Cleared first
}

TEST_F(LevelFixture, FailAfterAClearChangesNothing) {
    Engine::GameObject* enemies = AddEnemies(1);
    Start();
    for (auto* health : enemies->GetComponentsInChildren<PIDRagdoll::RagdollHealth>()) health->Kill("Test");
    // The level gets one update after the kills before its outcome is read, as it does in play.
    level->ManualUpdate(0.02f);
    ASSERT_TRUE(level->Cleared());
    level->OnFail();
    EXPECT_FALSE(level->Failed());
}

// Kills the two enemies one at a time with an update after each: one dead of two must leave the
// level running, and the second death ends it as a clear.
TEST_F(LevelFixture, ClearsOnlyOnceEveryCountedEnemyIsDead) {
    Engine::GameObject* enemies = AddEnemies(2);
    Start();
    // Gathered after Start, because this call without an argument skips inactive objects and the
    // whole level is inactive until then.
    auto healths = enemies->GetComponentsInChildren<PIDRagdoll::RagdollHealth>();
    ASSERT_EQ(healths.size(), 2u);
    healths[0]->Kill("Test");
    level->ManualUpdate(0.02f);
    EXPECT_FALSE(level->End());
    healths[1]->Kill("Test");
    level->ManualUpdate(0.02f);
    EXPECT_TRUE(level->End());
    EXPECT_TRUE(level->Cleared());
}

// With no enemies, "all are dead" would hold trivially, so a plain count of the living would clear
// the level at once. Ten updates of 0.02 s give it the chance to do so.
TEST_F(LevelFixture, ManagerWithoutEnemiesNeverClears) {
    world.CreateObject("Enemies", root->transform())->AddComponent<PIDRagdoll::RagdollLevelManager>();
    Start();
    for (int i = 0; i < 10; ++i) level->ManualUpdate(0.02f);
    EXPECT_FALSE(level->End());
}

// Runs with the switch both off and on, so a default that happens to match one value cannot pass.
// Each pass needs its own builder, as the switch is applied at the start.
TEST(LevelSwitches, SpinGuardSwitchReachesEveryRagdollAndDebrisInactiveOnesToo) {
    for (bool useSpinGuard : {false, true}) {
        LevelBuilder built;
        Engine::GameObject* enemies = built.AddEnemies(2, /*lastInactive=*/true);
        Engine::GameObject* rubble = built.world.CreateObject("Rubble", built.root->transform());
        // Put to sleep before the debris component is added, so the debris is still inactive when
        // the level applies its switch.
        rubble->SetActive(false);
        auto* debris = rubble->AddComponent<VoxelDebris>();
        built.level->useSpinGuard = useSpinGuard;
        built.Start();
        EXPECT_EQ(debris->ghostOnBreak, useSpinGuard) << "useSpinGuard " << useSpinGuard;
        // The true argument includes the inactive enemy; without it only one of the two
        // controllers would be found.
        auto controllers = enemies->GetComponentsInChildren<PIDRagdoll::RagdollController>(true);
        ASSERT_EQ(controllers.size(), 2u);
        for (auto* controller : controllers) {
            EXPECT_EQ(controller->SpinGuardEnabled(), useSpinGuard) << "useSpinGuard " << useSpinGuard;
            EXPECT_FALSE(controller->HitReactionFeaturesAllowed()) << "no player, so no enemy trigger detection";
        }
    }
}

// Both bodies hang directly from the level root and not under an enemy, so this also shows that
// the switch works on bodies elsewhere in the level. The speculative body guards against a rule
// that sets every body to Discrete.
TEST_F(LevelFixture, DiscreteCollisionSwitchChangesOnlyContinuousDynamicBodies) {
    auto addBody = [&](const char* name, Engine::CollisionDetectionMode mode) {
        Engine::GameObject* object = world.CreateObject(name, root->transform());
        object->AddComponent<Engine::SphereCollider>();
        auto* body = object->AddComponent<Engine::RigidBody>();
        body->SetCollisionDetectionMode(mode);
        return body;
    };
    auto* dynamic = addBody("Dynamic", Engine::CollisionDetectionMode::ContinuousDynamic);
    auto* speculative = addBody("Speculative", Engine::CollisionDetectionMode::ContinuousSpeculative);
    level->useDiscreteEnemyCollision = true;
    Start();
    EXPECT_EQ(dynamic->collisionDetectionMode(), Engine::CollisionDetectionMode::Discrete);
    EXPECT_EQ(speculative->collisionDetectionMode(), Engine::CollisionDetectionMode::ContinuousSpeculative);
}

// WhiteEyeR2 begins with one of the listed names, so it would lose its shadow if names were
// matched by prefix instead of in full.
TEST_F(LevelFixture, EyeShadowSwitchTurnsOffExactlyTheNamedRenderers) {
    Engine::GameObject* enemies = AddEnemies(1);
    auto addRenderer = [&](const char* name) {
        return world.CreateObject(name, enemies->transform())->AddComponent<Engine::MeshRenderer>();
    };
    Engine::MeshRenderer* white = addRenderer("WhiteEyeR");
    Engine::MeshRenderer* lookalike = addRenderer("WhiteEyeR2");
    level->disableEyeShadows = true;
    Start();
    // Counted so that the loop below cannot pass by matching no renderer at all.
    int eyes = 0;
    for (auto* renderer : enemies->GetComponentsInChildren<Engine::RendererComponent>(true)) {
        const std::string& name = renderer->gameObject()->name;
        if (name != "WhiteEyeR" && name != "WhiteEyeL" && name != "EyelidR" && name != "EyelidL") continue;
        ++eyes;
        EXPECT_FALSE(renderer->castsShadows()) << name;
    }
    EXPECT_GE(eyes, 3);  // the enemy's two eyelids and the white placed here
    EXPECT_FALSE(white->castsShadows());
    EXPECT_TRUE(lookalike->castsShadows());
}

}  // namespace
}  // namespace Game
