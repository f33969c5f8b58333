/*
 * Puts the VoxelEnemy template on a ground slab and damages single voxels directly, with no arrow
 * in flight, to check how broken voxels lead to a collapsed part, a cut joint or a death. SetUp
 * builds the scene, Part finds a body part by its transform path, and Voxels and Shoot pick and
 * hit the voxels below it. The results are read from the part, the health, the captured log and
 * the objects left in the world, partly at once and partly after more simulated frames.
 */
#include "engine/audio/AudioSource.h"
#include "engine/physics/Joint.h"
#include "engine/physics/RigidBody.h"
#include "game/ragdoll/RagdollHealth.h"
#include "game/voxels/VoxelDebris.h"
#include "game/voxels/VoxelPart.h"
#include "game/voxels/VoxelPartCollapseTrigger.h"
#include "tests/game/voxels/VoxelTestSupport.h"

namespace {

using VoxelTesting::LogCapture;
using VoxelTesting::VoxelScene;

/// The shipped voxel enemy standing on the ground.
class VoxelEnemy : public VoxelScene {
protected:
    void SetUp() override {
        // The slab is 1 high and centred at y = -0.5, so its top lies at y = 0.
        Engine::GameObject* ground = world->CreateObject("Ground");
        ground->SetLayer(6);
        ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});
        ground->AddComponent<Engine::BoxCollider>()->SetSize({40.0f, 1.0f, 40.0f});
        enemy = Load("Templates/Enemies/VoxelEnemy");
        ASSERT_NE(enemy, nullptr);
        health = enemy->GetComponent<PIDRagdoll::RagdollHealth>();
        hips = enemy->transform()->Find("Hips");
        ASSERT_NE(hips, nullptr);
    }
    // Gives null both for an unknown path and for an object without a VoxelPart.
    Game::VoxelPart* Part(const std::string& path) const {
        Engine::Transform* t = enemy->transform()->Find(path);
        return t ? t->gameObject()->GetComponent<Game::VoxelPart>() : nullptr;
    }
    std::vector<Game::VoxelDebris*> Voxels(Game::VoxelPart* part) const {
        return part->gameObject()->GetComponentsInChildren<Game::VoxelDebris>();
    }
    // Returns the destroyed flag that ApplyArrowDamage writes, not its return value. Tests that
    // shoot repeatedly pass a new shot number each time.
    bool Shoot(Game::VoxelDebris* voxel, int shot, int damage = 1) {
        bool destroyed = false;
        voxel->ApplyArrowDamage(shot, damage, voxel->transform()->position(), {0.0f, 0.0f, 1.0f}, nullptr, destroyed);
        return destroyed;
    }

    Engine::GameObject* enemy = nullptr;
    PIDRagdoll::RagdollHealth* health = nullptr;
    Engine::Transform* hips = nullptr;
};

TEST_F(VoxelEnemy, StandsOnItsVoxelsAndLosesAnArmAtItsThirdBrokenVoxel) {
    Step(100);
    EXPECT_GT(hips->position().y, 0.7f) << "the controller holds the voxel body up";
    EXPECT_TRUE(health->IsAlive());

    Game::VoxelPart* arm = Part("Hips/Chest/UpperArmL/Mesh");
    ASSERT_NE(arm, nullptr);
    auto* shoulder = enemy->transform()->Find("Hips/Chest/UpperArmL")->gameObject()->GetComponent<Engine::Joint>();
    ASSERT_NE(shoulder, nullptr);
    auto voxels = Voxels(arm);
    // Three voxels get broken below, so a fourth is needed for voxels.back() to be an intact one.
    ASSERT_GE(voxels.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Shoot(voxels[static_cast<std::size_t>(i)], i + 1));
    EXPECT_TRUE(arm->IsCollapsed());
    // The joint is only marked so far, so it is checked before the next Step can remove it.
    EXPECT_TRUE(shoulder->IsMarkedForDestroy()) << "the arm comes off at the shoulder";
    EXPECT_EQ(voxels.back()->gameObject()->layer(), 18) << "its intact voxels fall as harmless debris";
    Step(50);
    EXPECT_TRUE(health->IsAlive()) << "an arm is not a life";
}

TEST_F(VoxelEnemy, BreakingTheHeadCoreKillsIt) {
    Step(10);
    auto* core = enemy->GetComponentInChildren<Game::VoxelPartCollapseTrigger>();
    ASSERT_NE(core, nullptr);
    auto* voxel = core->gameObject()->GetComponent<Game::VoxelDebris>();
    // The capture must exist before the shot, because it holds only what is logged during its
    // lifetime.
    LogCapture log;
    EXPECT_TRUE(Shoot(voxel, 1));
    EXPECT_FALSE(health->IsAlive());
    EXPECT_TRUE(log.Contains("(CoreDestroyed)")) << log.text;
    EXPECT_TRUE(Part("Hips/Chest/Head/Mesh")->IsCollapsed());
    EXPECT_FALSE(Part("Hips/Chest/Mesh")->IsCollapsed()) << "only the head's part goes";
    EXPECT_EQ(CountNamed("CollapseSfx"), 1);
    Step(100);
}

TEST_F(VoxelEnemy, CoreBreakLeavesNothingBehindOnceItsEffectHasEnded) {
    Step(10);
    // One-shot sounds go when the audio device has played them, in real time; every other
    // object must go in simulated time.
    auto rootNames = [&] {
        std::vector<std::string> names;
        for (Engine::GameObject* o : world->Roots()) {
            auto* sound = o->GetComponent<Engine::AudioSource>();
            // Objects already marked for destruction count as gone, even if they are still listed
            // among the roots.
            if (!o->IsMarkedForDestroy() && !(sound && sound->IsTemporary())) names.push_back(o->name);
        }
        return names;
    };
    // Names are kept in root order with duplicates, so the later comparison also notices a second
    // object of the same name.
    const std::vector<std::string> before = rootNames();
    const int objectsBefore = world->ObjectCount();
    auto* core = enemy->GetComponentInChildren<Game::VoxelPartCollapseTrigger>();
    ASSERT_NE(core, nullptr);
    ASSERT_NE(core->vfxTemplate, nullptr) << "the shipped core has an effect";
    EXPECT_TRUE(Shoot(core->gameObject()->GetComponent<Game::VoxelDebris>(), 1));
    EXPECT_GT(world->Roots().size(), before.size()) << "the effect, its sound and the loose voxels";
    // Longer than the effect, the sound and the loose voxels' lifetime.
    Step(250);
    EXPECT_EQ(rootNames(), before);
    // The count may also end lower than it began, since voxels loosened from the enemy are removed
    // for good.
    EXPECT_LE(world->ObjectCount(), objectsBefore + 1) << "at most the one-shot sound is left";
}

TEST_F(VoxelEnemy, HipsRunningOutCollapsesEveryPart) {
    Game::VoxelPart* pelvis = Part("Hips/Mesh");
    ASSERT_NE(pelvis, nullptr);
    LogCapture log;
    auto voxels = Voxels(pelvis);
    // VoxelHp is the number of broken voxels the pelvis can take, so this loop breaks just enough.
    // The part must hold at least that many voxels, because the index is not checked.
    for (int i = 0; i < pelvis->VoxelHp(); ++i) Shoot(voxels[static_cast<std::size_t>(i)], i + 1);
    EXPECT_FALSE(health->IsAlive());
    EXPECT_TRUE(log.Contains("(VoxelPartCollapseAll)")) << log.text;
    for (auto* part : enemy->GetComponentsInChildren<Game::VoxelPart>()) EXPECT_TRUE(part->IsCollapsed()) << part->gameObject()->name;
    Step(50);
}

}  // namespace
