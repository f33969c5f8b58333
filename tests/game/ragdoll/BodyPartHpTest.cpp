// Body-part hit points: one point per hit, reactions while the part lasts, disconnection and the
// kill zone that looses the whole enemy.

#include <memory>
#include <vector>

#include "engine/physics/Joint.h"
#include "engine/render/MeshRenderer.h"
#include "game/ragdoll/BodyPartHp.h"
#include "game/ragdoll/EyePupilOrbit.h"
#include "tests/game/ragdoll/RagdollFixture.h"

namespace RagdollTest {
namespace {

using Game::BodyPartHp;
using Game::BodyPartHpSettings;

// The rows keep their order and may repeat a name, which lets a test check that the first match
// wins.
std::shared_ptr<BodyPartHpSettings> Settings(int defaultHp, std::vector<BodyPartHpSettings::BodyPartEntry> parts) {
    auto s = std::make_shared<BodyPartHpSettings>();
    s->defaultHp = defaultHp;
    s->parts = std::move(parts);
    return s;
}

/// A ticked humanoid whose bones each carry a body part of the given settings.
struct PartedEnemy {
    // The enemy lives in this world, so the world has to outlive this object.
    RagdollWorld& w;
    RagdollWorld::Enemy enemy;
    // In the order of Bones(), hips first.
    std::vector<BodyPartHp*> parts;

    PartedEnemy(RagdollWorld& world, std::shared_ptr<const BodyPartHpSettings> settings, bool withController = true)
        : w(world), enemy(world.Spawn({0.0f, 0.0f, 0.0f}, DefaultSettings(), withController)) {
        for (Engine::RigidBody* bone : Bones()) {
            auto* part = bone->gameObject()->AddComponent<BodyPartHp>();
            // Has to be set before Awake, where the part takes its starting hit points from the
            // settings.
            part->settings = settings;
            parts.push_back(part);
        }
        // Added after the objects first became active, so set up as a template would.
        for (BodyPartHp* part : parts) part->Awake();
    }
    std::vector<Engine::RigidBody*> Bones() const {
        const HumanoidRagdoll& b = enemy.body;
        return {b.hips,      b.chest,     b.head,      b.upperArmL, b.lowerArmL, b.upperArmR,
                b.lowerArmR, b.upperLegL, b.lowerLegL, b.upperLegR, b.lowerLegR};
    }
    BodyPartHp* Part(Engine::RigidBody* bone) const { return bone->gameObject()->GetComponent<BodyPartHp>(); }
    // Costs one hit point per call; the 20 passed along does not scale the loss.
    static void Hit(BodyPartHp* part) {
        part->ReceiveHit(part->transform()->position(), 20.0f, {0.0f, 0.0f, -1.0f}, nullptr, false);
    }
};

TEST(BodyPartHp, HitPointsComeFromTheFirstMatchingRowOrTheDefault) {
    // Head is listed twice to show that the later row is ignored, and Chest has zero to show that
    // a listed zero is kept and not replaced by the default.
    const auto s = Settings(4, {{"Head", 2}, {"Head", 7}, {"Chest", 0}});
    EXPECT_EQ(s->GetHp("Head"), 2);
    EXPECT_EQ(s->GetHp("head"), 4) << "names compare case-sensitively";
    EXPECT_EQ(s->GetHp("Chest"), 0);
    EXPECT_EQ(Settings(5, {})->GetHp("Head"), 5);

    RagdollWorld w;
    PartedEnemy e(w, s);
    EXPECT_EQ(e.Part(e.enemy.body.head)->CurrentHp(), 2);
    EXPECT_EQ(e.Part(e.enemy.body.hips)->CurrentHp(), 4);
    PartedEnemy bare(w, nullptr);
    EXPECT_EQ(bare.Part(bare.enemy.body.head)->CurrentHp(), 1) << "no settings: one hit point";
}

TEST(BodyPartHp, EveryHitCostsOnePointAndReactsUntilThePartComesLoose) {
    RagdollWorld w;
    PartedEnemy e(w, Settings(3, {{"UpperArmL", 2}}));
    BodyPartHp* arm = e.Part(e.enemy.body.upperArmL);
    ASSERT_NE(arm, nullptr);
    // Read before the hits, because disconnecting changes the parent.
    Engine::Transform* oldParent = arm->transform()->parent();
    ASSERT_NE(oldParent, nullptr);

    PartedEnemy::Hit(arm);
    EXPECT_EQ(arm->CurrentHp(), 1);
    EXPECT_TRUE(arm->IsAlive());
    EXPECT_GT(e.enemy.controller->DebugShockTargetValue(), 0.0f) << "the first hit staggers";
    // 6 is the controller's own index for this arm, not its place in Bones(), where it comes at 3.
    EXPECT_TRUE(e.enemy.controller->IsBoneControlled(6));

    // Taken just before the second hit: moving to another parent must leave the arm where it is in
    // the world.
    const glm::vec3 worldPos = arm->transform()->position();
    PartedEnemy::Hit(arm);
    EXPECT_FALSE(arm->IsAlive());
    EXPECT_EQ(arm->transform()->parent(), oldParent->parent()) << "moved one level up";
    EXPECT_NEAR(glm::distance(arm->transform()->position(), worldPos), 0.0f, 1e-4f);
    EXPECT_FALSE(e.enemy.controller->IsBoneControlled(6)) << "the controller lets go of the arm";
    EXPECT_TRUE(Engine::HasFlag(e.enemy.body.upperArmL->constraints(), Engine::RigidbodyConstraints::FreezeRotation));
    // The joint's removal takes effect with the next step, so it cannot be checked right after the
    // hit.
    w.Step();
    EXPECT_EQ(arm->gameObject()->GetComponent<Engine::Joint>(), nullptr) << "its joint is gone";

    PartedEnemy::Hit(arm);
    EXPECT_EQ(arm->CurrentHp(), 0) << "hits after disconnection change nothing";
}

TEST(BodyPartHp, AKillZoneLoosesEveryPartOfTheEnemyAtOnce) {
    RagdollWorld w;
    PartedEnemy e(w, Settings(3, {{"Head", 1}}));
    BodyPartHp* head = e.Part(e.enemy.body.head);
    // Head has a single point, so one hit is enough to disconnect it and set off the release of
    // all other parts.
    head->disconnectsAll = true;
    BodyPartHp* leg = e.Part(e.enemy.body.lowerLegL);
    leg->DisconnectSelf();  // already loose: moved up once more by the kill
    // Null if the leg already sits at the scene root, from where it cannot move up any further.
    Engine::Transform* legParentAfterFirst = leg->transform()->parent();

    PartedEnemy::Hit(head);
    for (BodyPartHp* part : e.parts) EXPECT_FALSE(part->IsAlive()) << part->gameObject()->name;
    EXPECT_EQ(leg->transform()->parent(), legParentAfterFirst ? legParentAfterFirst->parent() : nullptr);
    // The hips go first; with them released the controller drives nothing, and the parts that
    // left its subtree with the hips are let go once their joints are gone.
    EXPECT_FALSE(e.enemy.controller->IsBoneControlled(0));
}

TEST(BodyPartHp, CollapseOnDisconnectGivesUpTheWholeBody) {
    RagdollWorld w;
    // One point for every part, so a single hit disconnects the chest.
    PartedEnemy e(w, Settings(1, {}));
    BodyPartHp* chest = e.Part(e.enemy.body.chest);
    chest->collapseOnDisconnect = true;
    PartedEnemy::Hit(chest);
    // The whole body is given up by the controller, not just the chest that was hit.
    for (int bone = 0; bone < 8; ++bone) EXPECT_FALSE(e.enemy.controller->IsBoneControlled(bone)) << bone;
    // Losing control is separate from being disconnected: the head keeps its hit points and its
    // place.
    EXPECT_TRUE(e.Part(e.enemy.body.head)->IsAlive()) << "other parts stay connected";
}

TEST(BodyPartHp, WithoutAControllerHitsStillCountAndDisabledPartsAreImmune) {
    RagdollWorld w;
    // Zero points from the start do not disconnect a part by themselves; it takes a hit to do
    // that.
    PartedEnemy e(w, Settings(0, {}), /*withController=*/false);
    BodyPartHp* hips = e.Part(e.enemy.body.hips);
    hips->SetEnabled(false);
    PartedEnemy::Hit(hips);
    EXPECT_EQ(hips->CurrentHp(), 0);
    EXPECT_TRUE(hips->IsAlive()) << "a disabled part ignores hits";
    hips->SetEnabled(true);
    PartedEnemy::Hit(hips);
    // 0 - 1 = -1: the count is not clamped, so the disconnect has to trigger at zero or below, not
    // just at exactly zero.
    EXPECT_EQ(hips->CurrentHp(), -1) << "zero points still lose one, then disconnect";
    EXPECT_FALSE(hips->IsAlive());
    EXPECT_EQ(hips->transform()->parent(), nullptr) << "the root's child goes to the scene root";
}

TEST(BodyPartHp, FindsTheFirstRenderingChildAndTheEyes) {
    RagdollWorld w;
    RagdollWorld::Enemy enemy = w.Spawn({0.0f, 0.0f, 0.0f}, DefaultSettings());
    // Placed on the root, above the head, so the part has to look beyond its own object to find
    // it.
    auto* eyes = enemy.body.root->AddComponent<Game::EyePupilOrbit>();
    Engine::GameObject* head = enemy.body.head->gameObject();
    // The first child has no renderer, so the search has to skip it and go on to the next.
    w.world.CreateObject("Empty", head->transform());
    Engine::GameObject* mesh = w.world.CreateObject("Mesh", head->transform());
    auto* renderer = mesh->AddComponent<Engine::MeshRenderer>();
    // A second candidate, to show that the first renderer in child order is the one kept.
    w.world.CreateObject("Second", head->transform())->AddComponent<Engine::MeshRenderer>();
    auto* part = head->AddComponent<BodyPartHp>();
    // The children and the eyes are added before this call because the lookups are made here.
    part->Awake();
    EXPECT_EQ(part->ChildRenderer(), renderer);
    EXPECT_EQ(part->GetEyePupilOrbit(), eyes);

    auto* bare = enemy.body.lowerLegL->gameObject()->AddComponent<BodyPartHp>();
    bare->Awake();
    EXPECT_EQ(bare->ChildRenderer(), nullptr) << "grandchildren are not searched";
}

}  // namespace
}  // namespace RagdollTest
