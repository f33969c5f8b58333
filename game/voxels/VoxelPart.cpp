/*
 * Counts the broken voxels of one body part and, at the limit, turns what is left of it into loose
 * physics objects. VoxelDebris reports each break through NotifyVoxelBroken, or calls CollapsePart
 * or CollapseAll itself when a core voxel breaks. CollapsePart does the work for a single part and
 * CollapseAll extends it to the whole body, also killing and collapsing the ragdoll. The collapsed
 * flag makes each part fall apart once, however many of these routes reach it.
 */
#include "game/voxels/VoxelPart.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/LayerFields.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Fields.h"
#include "game/ragdoll/RagdollController.h"
#include "game/ragdoll/RagdollHealth.h"
#include "game/voxels/ObstacleVoxelGenerator.h"
#include "game/voxels/VoxelDebris.h"

namespace Game {

ENGINE_COMPONENT(VoxelPart);

namespace {

// How far loosened voxels lean upwards when `collapseImpulse` throws them.
constexpr float kCollapseUpwardBias = 0.3f;

glm::vec3 NormalizedOrZero(const glm::vec3& v) {
    float length = glm::length(v);
    return length > 0.0f ? v / length : glm::vec3(0.0f);
}

}  // namespace

Engine::Transform* VoxelPart::ResolveContainer() {
    // A container set in the settings wins; otherwise the first direct child with the right name
    // is taken. containerResolved also records a failed search, so the children are walked once at
    // most.
    if (!voxelContainer && !containerResolved) {
        for (Engine::Transform* child : transform()->Children())
            if (child->gameObject()->name == ObstacleVoxelGenerator::ContainerName) {
                voxelContainer = child;
                break;
            }
        containerResolved = true;
    }
    return voxelContainer.get();
}

void VoxelPart::NotifyVoxelBroken(Engine::Transform* detachParent) {
    // Breaks after the collapse no longer count. With voxelHp at 5 the fifth break triggers it; at
    // 1 or less the first one does.
    if (collapsed) return;
    brokenCount += 1;
    if (brokenCount >= voxelHp) Collapse(detachParent);
}

void VoxelPart::Collapse(Engine::Transform* detachParent) {
    if (disconnectsAll) CollapseAll(detachParent);
    else CollapsePart(detachParent);
}

void VoxelPart::CollapseAll(Engine::Transform* detachParent) {
    // The health component is found through the parents, and it is told before any piece is moved.
    if (auto* health = gameObject()->GetComponentInParent<PIDRagdoll::RagdollHealth>(true))
        health->Kill("VoxelPartCollapseAll");
    CollapsePart(detachParent);
    auto* controller = gameObject()->GetComponentInParent<PIDRagdoll::RagdollController>(true);
    // Without a controller, the topmost object of the hierarchy stands in for the body, so parts
    // anywhere below it collapse too.
    Engine::GameObject* bodyRoot = controller ? controller->gameObject() : transform()->root()->gameObject();
    if (controller) controller->Collapse();
    // Listed first: collapsing re-parents voxels out of the hierarchy being walked.
    for (VoxelPart* part : bodyRoot->GetComponentsInChildren<VoxelPart>(false)) part->CollapsePart(detachParent);
}

void VoxelPart::CollapsePart(Engine::Transform* detachParent) {
    if (collapsed) return;
    // Set before any work, so that a call arriving back here during the collapse does nothing.
    collapsed = true;

    if (!collapseClips.empty()) {
        // The pick is used as an index, so this relies on the integer Range leaving out its upper
        // bound. An empty entry in the list simply plays no sound.
        int pick = Engine::Random::Range(0, static_cast<int>(collapseClips.size()));
        if (const auto& clip = collapseClips[static_cast<std::size_t>(pick)])
            Engine::AudioSource::PlayClipAtPoint(clip, transform()->position(), collapseVolume);
    }

    Engine::Transform* container = ResolveContainer();
    const glm::vec3 center = transform()->position();
    if (container) {
        const std::span<Engine::Transform* const> liveVoxels = container->Children();
        // MakeDynamic re-parents each voxel and so changes the live child list; walking a copy
        // keeps the iteration valid.
        const std::vector<Engine::Transform*> voxels(liveVoxels.begin(), liveVoxels.end());
        for (auto it = voxels.rbegin(); it != voxels.rend(); ++it) {
            auto* voxel = (*it)->gameObject()->GetComponent<VoxelDebris>();
            // Voxels already broken, such as ghosts, stay in the container. Children without a
            // VoxelDebris are thrown as well.
            if (!voxel || !voxel->IsBroken()) MakeDynamic(*it, detachParent, center);
        }
        // Applies only when a container was found. The container itself is left in place, since it
        // may still hold ghosts.
        if (dropSiblingsOnCollapse) {
            const std::span<Engine::Transform* const> liveSiblings = transform()->Children();
            const std::vector<Engine::Transform*> siblings(liveSiblings.begin(), liveSiblings.end());
            for (auto it = siblings.rbegin(); it != siblings.rend(); ++it)
                if (*it != container) MakeDynamic(*it, detachParent, center);
        }
    }

    if (disconnectParentJointOnCollapse) DisconnectParentBone();
    if (collapseRagdollOnCollapse)
        if (auto* controller = gameObject()->GetComponentInParent<PIDRagdoll::RagdollController>(true)) controller->Collapse();
}

void VoxelPart::MakeDynamic(Engine::Transform* target, Engine::Transform* detachParent, const glm::vec3& explosionCenter) {
    Engine::GameObject* object = target->gameObject();
    object->SetLayer(collapsedVoxelLayer);
    // Keeps the world pose, so the piece starts to fall from exactly where it was on the body.
    target->SetParent(detachParent, true);

    // A piece without a collider would fall through everything, so it gets a box fitted to its
    // mesh. Extents are half sizes, hence the doubling: 0.5 gives an edge of 1.
    if (!object->GetComponent<Engine::Collider>()) {
        auto* box = object->AddComponent<Engine::BoxCollider>();
        if (auto* filter = object->GetComponent<Engine::MeshFilter>())
            if (const Engine::Mesh* mesh = filter->mesh()) {
                box->SetCenter(mesh->bounds().center);
                box->SetSize(mesh->bounds().extents * 2.0f);
            }
    }
    // An existing body is reused, and since it may have been kinematic or without gravity, both
    // are set explicitly.
    auto* body = object->GetComponent<Engine::RigidBody>();
    if (!body) body = object->AddComponent<Engine::RigidBody>();
    body->SetIsKinematic(false);
    body->SetUseGravity(true);

    if (collapseImpulse > 0.0f) {
        glm::vec3 direction = NormalizedOrZero(Engine::Random::insideUnitSphere());
        // The absolute value and the bias make every piece start upwards, even when the random
        // vector pointed down or was zero.
        direction.y = std::abs(direction.y) + kCollapseUpwardBias;
        body->AddForce(NormalizedOrZero(direction) * collapseImpulse, Engine::ForceMode::Impulse);
    }
    // Pushes away from the part's position, which was read once before the pieces were moved, so
    // all of them share one centre. It adds to the random impulse above when both are set.
    if (explosionForce > 0.0f)
        body->AddExplosionForce(explosionForce, explosionCenter, explosionRadius, explosionUpward, Engine::ForceMode::Impulse);
    // A lifetime of 0 or less leaves the pieces in the scene.
    if (collapseLifetime > 0.0f) Engine::Destroy(object, collapseLifetime);
}

void VoxelPart::DisconnectParentBone() {
    Engine::Transform* parent = transform()->parent();
    if (!parent) return;
    // The controller gives up the bone before its joints go, so it does not go on driving a bone
    // that has come loose.
    if (auto* controller = gameObject()->GetComponentInParent<PIDRagdoll::RagdollController>(true))
        controller->DisableControl(parent->gameObject());
    std::vector<Engine::Joint*> joints;
    // Covers the joints held by the parent bone itself; joints on other bones that connect to it
    // are not touched. They are gathered into a list first, then destroyed.
    parent->gameObject()->GetComponents(joints);
    for (Engine::Joint* joint : joints) Engine::Destroy(joint);
}

void VoxelPart::Describe(Engine::Fields& f) {
    f("voxelHp", voxelHp)("voxelContainer", voxelContainer)("collapseImpulse", collapseImpulse)(
        "explosionForce", explosionForce)("explosionRadius", explosionRadius)("explosionUpward", explosionUpward)(
        "collapseLifetime", collapseLifetime)("collapsedVoxelLayer", collapsedVoxelLayer)(
        "dropSiblingsOnCollapse", dropSiblingsOnCollapse)("collapseClips", collapseClips)("collapseVolume", collapseVolume)(
        "disconnectParentJointOnCollapse", disconnectParentJointOnCollapse)(
        "collapseRagdollOnCollapse", collapseRagdollOnCollapse)("disconnectsAll", disconnectsAll);
}

}  // namespace Game
