/*
 * Checks the voxel part rules on a small body built in code, where the number of voxels, the joint
 * and the hierarchy are known exactly. Build makes the body, then a test breaks voxels, collapses
 * the part or applies arrow damage, and reads the effect on the part, its joint, its voxels and
 * the health. Broken voxels stay on the bone as invisible ghosts, while intact ones come loose
 * when the part collapses. Flags and parents are checked right after the call; falling and timed
 * removal need Step.
 */
#include "engine/audio/AudioClip.h"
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

// The ghost and debris tests below repeat this layer as a literal 13, so the two must change
// together.
constexpr int kEnemyLayer = 13;

/// A two-bone body: a fixed anchor, and a bone jointed to it whose child part holds a row of
/// voxels under "Voxels". The bone's only colliders are the voxels.
class VoxelBody : public VoxelScene {
protected:
    // The anchor sits at y = 3 and the bone half a unit lower, at y = 2.5. Voxels are 0.2 wide and
    // 0.2 apart along x, so they form a row without gaps that starts at the bone's origin. New
    // voxels are appended to the list, so a test that builds twice has to clear it in between.
    void Build(int voxelCount, bool withContainer = true) {
        root = world->CreateObject("Enemy");
        root->transform()->SetPosition({0.0f, 3.0f, 0.0f});
        health = root->AddComponent<PIDRagdoll::RagdollHealth>();
        health->useHeightCheck = false;
        Engine::GameObject* anchor = world->CreateObject("Anchor", root->transform());
        anchorBody = anchor->AddComponent<Engine::RigidBody>();
        // A kinematic anchor is not moved by gravity, so the bone has something fixed to hang from
        // until the joint is cut.
        anchorBody->SetIsKinematic(true);
        bone = world->CreateObject("Bone", root->transform());
        bone->transform()->SetLocalPosition({0.0f, -0.5f, 0.0f});
        boneBody = bone->AddComponent<Engine::RigidBody>();
        joint = bone->AddComponent<Engine::ConfigurableJoint>();
        joint->connectedBody = anchorBody;
        Engine::GameObject* partObject = world->CreateObject("Part", bone->transform());
        part = partObject->AddComponent<Game::VoxelPart>();
        Engine::Transform* parent = partObject->transform();
        // Without the container the voxels become direct children of the part, a layout from which
        // a collapse loosens nothing.
        if (withContainer) parent = world->CreateObject("Voxels", parent)->transform();
        for (int i = 0; i < voxelCount; ++i) {
            Engine::GameObject* o = Cube("Voxel_" + std::to_string(i), {0.2f * static_cast<float>(i), 0.0f, 0.0f}, parent, kEnemyLayer);
            o->transform()->SetLocalScale(glm::vec3(0.2f));
            auto* voxel = o->AddComponent<Game::VoxelDebris>();
            voxel->collisionLayerMask = 0;
            voxels.push_back(voxel);
            // Cube returns the object inactive. Switching it on last means the voxel component
            // starts with its mask, scale and parent already set.
            o->SetActive(true);
        }
    }
    // Breaks the voxel outright, whatever its hit points. The null argument means there is no
    // detach parent, so loosened voxels end up under the scene root.
    void BreakVoxel(int index) { voxels[static_cast<std::size_t>(index)]->Break(nullptr); }

    Engine::GameObject* root = nullptr;
    Engine::GameObject* bone = nullptr;
    PIDRagdoll::RagdollHealth* health = nullptr;
    Engine::RigidBody* anchorBody = nullptr;
    Engine::RigidBody* boneBody = nullptr;
    Engine::ConfigurableJoint* joint = nullptr;
    Game::VoxelPart* part = nullptr;
    std::vector<Game::VoxelDebris*> voxels;
};

TEST_F(VoxelBody, PartCollapsesAtItsThirdBrokenVoxelAndLoosensOnlyIntactOnes) {
    Build(5);
    Engine::Transform* container = voxels.front()->transform()->parent();
    // Voxels 0, 3 and 1 are not broken in row order, which shows that the number of broken voxels
    // decides and not their position.
    BreakVoxel(0);
    BreakVoxel(3);
    EXPECT_FALSE(part->IsCollapsed());
    EXPECT_EQ(part->BrokenCount(), 2);
    BreakVoxel(1);
    EXPECT_TRUE(part->IsCollapsed());
    EXPECT_EQ(part->BrokenCount(), 3);
    for (int i : {0, 1, 3}) {
        EXPECT_EQ(voxels[static_cast<std::size_t>(i)]->transform()->parent(), container) << "ghost " << i << " stays on the bone";
        EXPECT_EQ(voxels[static_cast<std::size_t>(i)]->gameObject()->GetComponent<Engine::RigidBody>(), nullptr);
    }
    for (int i : {2, 4}) {
        Engine::GameObject* loose = voxels[static_cast<std::size_t>(i)]->gameObject();
        EXPECT_EQ(loose->transform()->parent(), nullptr) << "intact voxel " << i << " falls under the scene root";
        EXPECT_EQ(loose->layer(), 18);
        auto* body = loose->GetComponent<Engine::RigidBody>();
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->isKinematic());
    }
    EXPECT_TRUE(joint->IsMarkedForDestroy()) << "cut from the parent bone";
    // Voxel 2 is already loose here, and breaking it must not raise the count of the part it came
    // from.
    BreakVoxel(2);
    EXPECT_EQ(part->BrokenCount(), 3) << "a collapsed part counts no more";
    // In 20 steps, or 0.4 s, free fall covers about 0.5 x 9.81 x 0.16 = 0.78, well beyond the 0.1
    // asked for.
    const float before = voxels[4]->transform()->position().y;
    Step(20);
    EXPECT_LT(voxels[4]->transform()->position().y, before - 0.1f) << "loosened voxels fall";
    // The Ref turns false once the voxel is destroyed, whereas the raw pointer in the list would
    // dangle after these steps.
    Engine::Ref<Game::VoxelDebris> loose = voxels[4];
    Step(150);
    EXPECT_FALSE(loose) << "removed after collapseLifetime";
}

TEST_F(VoxelBody, CollapseDropsThePartsOtherChildrenWhenAsked) {
    // Each pass builds a fresh body, and the earlier one stays in the world. The members then
    // point to the new one.
    for (bool drop : {true, false}) {
        Build(2);
        Engine::GameObject* eye = world->CreateObject("EyeWhite", part->transform());
        eye->AddComponent<Engine::MeshFilter>()->primitive = "Sphere";
        part->dropSiblingsOnCollapse = drop;
        part->CollapsePart(nullptr);
        // Comparing with drop covers both passes: the eye must lose its parent when true and keep
        // it when false.
        EXPECT_EQ(eye->transform()->parent() == nullptr, drop) << "drop " << drop;
        EXPECT_EQ(eye->GetComponent<Engine::RigidBody>() != nullptr, drop);
        if (drop) {
            auto* box = eye->GetComponent<Engine::BoxCollider>();
            ASSERT_NE(box, nullptr) << "a box sized to the mesh is added";
            EXPECT_EQ(box->size(), glm::vec3(1.0f));
        }
        voxels.clear();
    }
}

TEST_F(VoxelBody, PartWithoutContainerLoosensNothingButIsStillCut) {
    Build(3, false);
    // With a threshold of 1 the first broken voxel already collapses the part, leaving voxels 1
    // and 2 intact to show that they gain no body.
    part->voxelHp = 1;
    BreakVoxel(0);
    EXPECT_TRUE(part->IsCollapsed());
    for (auto* v : voxels) EXPECT_EQ(v->gameObject()->GetComponent<Engine::RigidBody>(), nullptr);
    EXPECT_TRUE(joint->IsMarkedForDestroy());
}

TEST_F(VoxelBody, CoreVoxelCollapsesItsPartAndKillsTheEnemy) {
    Build(4);
    auto* trigger = voxels[1]->gameObject()->AddComponent<Game::VoxelPartCollapseTrigger>();
    (void)trigger;
    LogCapture log;
    bool destroyed = false;
    EXPECT_EQ(voxels[1]->ApplyArrowDamage(1, 1, voxels[1]->transform()->position(), {0, 0, 1}, nullptr, destroyed), 1);
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(part->IsCollapsed()) << "whatever the broken count";
    // The count is still 0 although a voxel broke, so the collapse came from the trigger and not
    // from reaching the threshold.
    EXPECT_EQ(part->BrokenCount(), 0);
    EXPECT_FALSE(health->IsAlive());
    EXPECT_TRUE(log.Contains("(CoreDestroyed)")) << log.text;
}

TEST_F(VoxelBody, CollapseAllWithoutControllerCollapsesEveryPartUnderTheRoot) {
    Build(2);
    // This part hangs directly under the root, outside the first part's bone, so it is reached
    // only if the collapse searches from the root.
    Engine::GameObject* otherObject = world->CreateObject("OtherPart", root->transform());
    auto* other = otherObject->AddComponent<Game::VoxelPart>();
    LogCapture log;
    part->CollapseAll(nullptr);
    EXPECT_TRUE(part->IsCollapsed());
    EXPECT_TRUE(other->IsCollapsed());
    EXPECT_FALSE(health->IsAlive());
    EXPECT_TRUE(log.Contains("(VoxelPartCollapseAll)")) << log.text;
}

TEST_F(VoxelBody, GhostIsInvisibleAndPassesArrowsAndPlayerButKeepsTheGround) {
    Build(1);
    Game::VoxelDebris* voxel = voxels.front();
    BreakVoxel(0);
    Engine::GameObject* ghost = voxel->gameObject();
    EXPECT_FALSE(ghost->IsMarkedForDestroy());
    EXPECT_FALSE(ghost->GetComponent<Engine::MeshRenderer>()->enabled());
    const Engine::LayerMask excluded = ghost->GetComponent<Engine::BoxCollider>()->excludeLayers();
    for (int layer : {7, 8, 20}) EXPECT_TRUE(excluded.Contains(layer)) << layer;
    for (int layer : {0, 6, 13, 17}) EXPECT_FALSE(excluded.Contains(layer)) << layer;

    // The ghost alone holds the loose bone up on the ground; an arrow-layer box drops through it.
    Engine::DestroyImmediate(joint);
    Engine::GameObject* ground = world->CreateObject("Ground");
    ground->SetLayer(6);
    // The ground's top is at y = 1.5. A ghost 0.2 high resting on it has its centre at 1.6, the
    // value checked below.
    ground->transform()->SetPosition({0.0f, 1.0f, 0.0f});
    ground->AddComponent<Engine::BoxCollider>()->SetSize({10.0f, 1.0f, 10.0f});
    Engine::GameObject* arrow = Cube("Arrow", {0.0f, 3.2f, 0.0f}, nullptr, 7);
    arrow->transform()->SetLocalScale(glm::vec3(0.1f));
    arrow->AddComponent<Engine::RigidBody>();
    arrow->SetActive(true);
    Step(100);
    EXPECT_NEAR(ghost->transform()->position().y, 1.6f, 0.05f) << "the ghost rests on the ground";
    // On the ground the 0.1 box would rest at 1.55, and on top of the ghost at 1.75, so 1.6
    // separates the two outcomes.
    EXPECT_LT(arrow->transform()->position().y, 1.6f) << "the arrow box fell through the ghost";
}

// The starting hit points decide, not those left. A voxel with 2 that takes 1 has a single point
// left and still blocks, while one that began with 1 does not.
TEST_F(VoxelBody, BlocksPenetrationByTheFirstHitPoints) {
    struct Case { int hp; int damage; bool blocks; };
    for (Case c : {Case{3, 2, true}, {2, 1, true}, {1, 1, false}}) {
        Engine::GameObject* o = Cube("Debris", {0.0f, 0.0f, 0.0f});
        auto* voxel = o->AddComponent<Game::VoxelDebris>();
        // Set while the object is inactive, so the voxel starts up with this value as its initial
        // hit points.
        voxel->hp = c.hp;
        o->SetActive(true);
        EXPECT_EQ(voxel->BlocksPenetration(), c.blocks) << "hp " << c.hp << " before";
        bool destroyed = false;
        voxel->ApplyArrowDamage(1, c.damage, {0.0f, 0.0f, -0.5f}, {0, 0, 1}, nullptr, destroyed);
        EXPECT_EQ(voxel->InitialHp(), c.hp);
        EXPECT_EQ(voxel->BlocksPenetration(), c.blocks) << "hp " << c.hp << " after " << c.damage;
    }
}

TEST_F(VoxelBody, DebrisKeepsAColliderThatPassesEnemyBonesAndGoesUnderTheDetachParent) {
    Build(1);
    Engine::GameObject* level = world->CreateObject("Level");
    voxels.front()->debrisCount = 4;
    voxels.front()->Break(level->transform());
    ASSERT_EQ(level->transform()->childCount(), 4);
    for (Engine::Transform* cube : level->transform()->Children()) {
        Engine::GameObject* o = cube->gameObject();
        EXPECT_EQ(o->layer(), 18);
        auto* box = o->GetComponent<Engine::BoxCollider>();
        ASSERT_NE(box, nullptr);
        // Compares the whole mask, so the cubes must pass layer 13 and no other, unlike a ghost,
        // which excludes the layers tested above.
        EXPECT_EQ(box->excludeLayers(), Engine::LayerMask::Of(13));
        EXPECT_FALSE(o->GetComponent<Engine::MeshRenderer>()->castsShadows());
    }
}

TEST_F(VoxelBody, CollapseSoundObjectRemovesItselfAfterTheClip) {
    auto clip = Engine::Resources::Load<Engine::AudioClip>("Sounds/ChunkBreak");
    ASSERT_TRUE(clip);
    Engine::GameObject* core = world->CreateObject("Core");
    auto* trigger = core->AddComponent<Game::VoxelPartCollapseTrigger>();
    trigger->collapseSfx = clip;
    trigger->SpawnVFX({1.0f, 2.0f, 3.0f});
    EXPECT_EQ(CountNamed("CollapseSfx"), 1);
    // The object lives for the clip plus 0.1 s, rounded up to whole steps. A clip of 0.51 s gives
    // 0.61 / 0.02 = 30.5, so 31 steps: it must exist after 29 and be gone after 32. The margin
    // allows for a frame of difference at either side.
    const int steps = static_cast<int>(std::ceil((clip->length() + 0.1f) / 0.02f));
    Step(steps - 2);
    EXPECT_EQ(CountNamed("CollapseSfx"), 1) << "still playing";
    Step(3);
    EXPECT_EQ(CountNamed("CollapseSfx"), 0);
}

}  // namespace
