/*
 * Wears a voxel down by arrow damage or breaks it at once on contact, with both routes ending in
 * Break. Break throws the debris, reports to the enclosing VoxelPart, and finally hides or
 * destroys the object. The destroyed flag guards each route, and the part reads it through
 * IsBroken to leave broken voxels where they are.
 */
#include "game/voxels/VoxelDebris.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/LayerFields.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Fields.h"
#include "engine/resources/Template.h"
#include "game/ragdoll/RagdollHealth.h"
#include "game/voxels/VoxelCrackDecal.h"
#include "game/voxels/VoxelPart.h"
#include "game/voxels/VoxelReflect.h"
#include "game/voxels/VoxelPartCollapseTrigger.h"

namespace Game {

ENGINE_COMPONENT(VoxelDebris);

Engine::BoxCollider* VoxelDebris::SelfBox() {
    // The flag remembers a failed search too, so a box added after the first call is not picked
    // up.
    if (!selfBoxLookedUp) {
        selfBox = gameObject()->GetComponent<Engine::BoxCollider>();
        selfBoxLookedUp = true;
    }
    return selfBox.get();
}

int VoxelDebris::ApplyArrowDamage(int sourceId, int damage, const glm::vec3& hitPoint, const glm::vec3& hitDir,
                                  Engine::Transform* levelRoot, bool& destroyedByHit) {
    // Keeps the starting hit points before the first loss. BlocksPenetration reads them, so a
    // voxel that began with 3 still blocks when worn down to 1.
    if (initialHp < 0) initialHp = hp;
    destroyedByHit = false;
    if (destroyed) return 0;
    // A source counts once per voxel, even if its damage was 0; later calls with the same id take
    // nothing.
    if (!hitObjects.insert(sourceId).second) return 0;
    // Only what the voxel had left is reported as used: damage 5 against 3 hit points returns 3.
    const int consumed = std::min(damage, hp);
    hp -= consumed;
    if (hp <= 0) {
        destroyedByHit = true;
        Break(levelRoot);
    } else if (consumed > 0) {
        VoxelCrackDecal::Spawn(crackDecalTemplate, transform(), SelfBox(), hitPoint, hitDir, crackDecalOffset,
                               crackDecalSizeRange);
    }
    return consumed;
}

void VoxelDebris::OnCollisionEnter(const Engine::Collision& collision) {
    if (destroyed || !collision.gameObject) return;
    if (!collisionLayerMask.Contains(collision.gameObject->layer())) return;
    Break(nullptr);
}

bool VoxelDebris::ReflectsArrows() const { return GetComponent<VoxelReflect>() != nullptr; }

void VoxelDebris::Break(Engine::Transform* detachParent) {
    if (destroyed) return;
    // Set before anything else runs, so a nested call returns early and a collapsing part skips
    // this voxel.
    destroyed = true;
    VoxelPart* part = gameObject()->GetComponentInParent<VoxelPart>(true);

    DebrisBurstRequest burst = VoxelDebrisBurst(*gameObject(), debrisCount);
    burst.keepCollider = true;
    burst.excludeLayers = debrisExcludeLayers;
    burst.parent = detachParent;
    burst.castShadows = false;
    SpawnDebrisBurst(burst, debris);

    // A core voxel collapses its part directly, whatever the broken count; without a part above
    // it, its trigger is not used.
    auto* core = gameObject()->GetComponent<VoxelPartCollapseTrigger>();
    if (part && core) {
        core->SpawnVFX(transform()->position());
        if (core->disconnectsAll) part->CollapseAll(detachParent);
        else part->CollapsePart(detachParent);
        if (auto* health = part->gameObject()->GetComponentInParent<PIDRagdoll::RagdollHealth>(true))
            health->Kill("CoreDestroyed");
    } else if (part) {
        part->NotifyVoxelBroken(detachParent);
    }

    if (ghostOnBreak) TurnIntoGhost();
    else Engine::Destroy(gameObject());
}

void VoxelDebris::TurnIntoGhost() {
    // Crack decals sit under the voxel, so they are hidden with it. The box stays, and the ghost
    // layers are added to those it already excluded.
    for (auto* renderer : gameObject()->GetComponentsInChildren<Engine::RendererComponent>(true)) renderer->SetEnabled(false);
    if (Engine::BoxCollider* box = SelfBox()) box->SetExcludeLayers(box->excludeLayers() | ghostExcludeLayers);
}

void VoxelDebris::Describe(Engine::Fields& f) {
    f("hp", hp)("collisionLayerMask", collisionLayerMask)("reactionMultiplier", reactionMultiplier)("debrisCount", debrisCount);
    f("minDebrisSize", debris.minDebrisSize)("maxDebrisSize", debris.maxDebrisSize)("minForce", debris.minForce)(
        "maxForce", debris.maxForce)("upwardBias", debris.upwardBias)("angularImpulse", debris.angularImpulse)(
        "debrisLayer", debris.debrisLayer)("debrisExcludeLayers", debrisExcludeLayers)("debrisLifetime", debris.debrisLifetime);
    f("ghostOnBreak", ghostOnBreak)("ghostExcludeLayers", ghostExcludeLayers)("crackDecalTemplate", crackDecalTemplate)(
        "crackDecalOffset", crackDecalOffset)("crackDecalSizeRange", crackDecalSizeRange);
}

}  // namespace Game
