/*
 * Takes damage for one voxel in either of two ways, decided by the `chunk` that Awake looks up
 * among its parents. Without a chunk, arrows wear down `currentDurability` through
 * ApplyArrowDamage. With one, arrow hits and body contacts are passed to the chunk as hits, and
 * the voxel's own durability plays no part in them. Both ways share `hitObjects`, so a source
 * counts once until its contact ends, and both leave a crack while the voxel survives. Break is
 * the common end, whether called from here, by a neighbour or by the chunk.
 */
#include "game/voxels/DurableObstacleVoxel.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/LayerFields.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Fields.h"
#include "engine/resources/Template.h"
#include "game/voxels/ObstacleVoxelChunk.h"
#include "game/voxels/VoxelCrackDecal.h"

namespace Game {

ENGINE_COMPONENT(DurableObstacleVoxel);

namespace {

// Half extents of the chain-break box as a multiple of the voxel's scale: reaches the centres of
// the 26 neighbours of a packed grid, with room for a small gap, and no further.
constexpr float kChainReach = 1.55f;

}  // namespace

int DurableObstacleVoxel::BaseMapStId() { return VoxelCrackDecal::BaseMapStId(); }

void DurableObstacleVoxel::Awake() {
    currentDurability = maxDurability;
    selfCollider = gameObject()->GetComponent<Engine::Collider>();
    chunk = gameObject()->GetComponentInParent<ObstacleVoxelChunk>(true);
    if (hasUvVariation) ApplyUvVariation();
}

// Writes settings only: `currentDurability` follows at the next Awake. Without a collision mask
// the present one is kept.
void DurableObstacleVoxel::EditorSetup(int durability, std::shared_ptr<const Engine::Template> crackTemplate,
                                       std::optional<Engine::LayerMask> collisionMask) {
    maxDurability = durability;
    crackDecalTemplate = std::move(crackTemplate);
    if (collisionMask) collisionLayerMask = *collisionMask;
}

void DurableObstacleVoxel::EditorSetupUvVariation(const glm::vec4& st) {
    baseMapST = st;
    hasUvVariation = true;
    ApplyUvVariation();
}

// The block is read back before it is written because the chunk's debug tint sits in the same
// renderer's property block; setting a fresh block would drop that tint.
void DurableObstacleVoxel::ApplyUvVariation() {
    auto* renderer = gameObject()->GetComponentInChildren<Engine::MeshRenderer>(true);
    if (!renderer) return;
    Engine::MaterialPropertyBlock block;
    renderer->GetPropertyBlock(block);
    block.SetVector(BaseMapStId(), baseMapST);
    renderer->SetPropertyBlock(block);
}

ObstacleVoxelChunk* DurableObstacleVoxel::Chunk() const { return chunk.get(); }

// Inside a chunk the answer is no, and a hit has to come through NotifyArrowHitChunk instead.
// ApplyArrowDamage does not check this itself.
bool DurableObstacleVoxel::CanBeDamagedByArrow() const { return !chunk; }

// Returns the damage used up, at most what durability was left. With `maxDurability` 3, a first
// source with damage 2 uses 2 and leaves 1 with a crack; a second source with damage 5 uses 1 and
// breaks the voxel. A repeated source returns 0.
int DurableObstacleVoxel::ApplyArrowDamage(int sourceId, int damage, const glm::vec3& hitPoint, const glm::vec3& hitDir,
                                           Engine::Transform*, bool& destroyedByHit) {
    destroyedByHit = false;
    if (destroyed) return 0;
    if (!hitObjects.insert(sourceId).second) return 0;
    const int consumed = std::min(damage, currentDurability);
    currentDurability -= consumed;
    if (currentDurability <= 0) {
        destroyedByHit = true;
        Break(true, true);
    } else if (consumed > 0) {
        SpawnCrack(hitPoint, hitDir);
    }
    return consumed;
}

void DurableObstacleVoxel::NotifyArrowHitChunk(int sourceId, const glm::vec3& hitPoint, const glm::vec3& hitDir) {
    if (destroyed || !chunk) return;
    if (!hitObjects.insert(sourceId).second) return;
    // TryRegisterHit can spend the chunk's last point and break this voxel before it returns, so
    // `destroyed` is read again afterwards.
    if (chunk->TryRegisterHit(sourceId) && !destroyed) SpawnCrack(hitPoint, hitDir);
}

// Prefers the rigid body's id, so a body touching with several colliders is one source. Enter and
// exit must both use this function, or the exit would not find the id the enter stored. With
// neither body nor object the id is 0.
int DurableObstacleVoxel::SourceIdOf(const Engine::Collision& collision) {
    if (collision.rigidbody) return collision.rigidbody->GetInstanceID();
    return collision.gameObject ? collision.gameObject->GetInstanceID() : 0;
}

void DurableObstacleVoxel::OnCollisionEnter(const Engine::Collision& collision) {
    if (destroyed || !chunk || !collision.gameObject) return;
    // The layer test comes before the insert, so a contact from another layer leaves no id behind.
    if (!collisionLayerMask.Contains(collision.gameObject->layer())) return;
    const int source = SourceIdOf(collision);
    if (!hitObjects.insert(source).second) return;
    // The chunk may break and take this voxel with it; the crack is only for a survivor.
    if (!chunk->TryRegisterHit(source) || destroyed) return;
    // Without contact points the voxel's own position stands in for the hit point, and at zero
    // speed the direction stays a zero vector rather than a division by zero.
    const glm::vec3 point = collision.contactCount() > 0 ? collision.GetContact(0).point : transform()->position();
    const float speed = glm::length(collision.relativeVelocity);
    SpawnCrack(point, speed > 0.0f ? collision.relativeVelocity / speed : glm::vec3(0.0f));
}

// Lets the source reach the chunk again on its next touch. The chunk keeps its own set of sources,
// so a returning body still costs it no second point. Erasing an id that was filtered out on entry
// does nothing.
void DurableObstacleVoxel::OnCollisionExit(const Engine::Collision& collision) {
    if (!collision.gameObject) return;
    hitObjects.erase(SourceIdOf(collision));
}

void DurableObstacleVoxel::SpawnCrack(const glm::vec3& hitPoint, const glm::vec3& hitDir) {
    // The cast yields null when the collider is missing or is not a box, and Spawn is then called
    // with that null.
    VoxelCrackDecal::Spawn(crackDecalTemplate, transform(), dynamic_cast<const Engine::BoxCollider*>(selfCollider.get()),
                           hitPoint, hitDir, crackDecalOffset, crackDecalSizeRange);
}

void DurableObstacleVoxel::Break(bool chain, bool spawnDebris) {
    if (destroyed) return;
    // Set before the neighbours are touched, so a call that comes back to this voxel returns at
    // once.
    destroyed = true;
    if (chain && chainDestroy) {
        // The absolute value keeps the half extents positive for a mirrored voxel: a scale of -0.5
        // gives 0.775 on that axis.
        const glm::vec3 reach = glm::abs(transform()->lossyScale()) * kChainReach;
        for (Engine::Collider* other : Engine::Physics::OverlapBox(transform()->position(), reach, transform()->rotation())) {
            if (other->gameObject() == gameObject()) continue;
            // Neighbours break with `chain` off, so the break does not run on from them, even if
            // they have `chainDestroy` set. One found through two colliders breaks once, thanks to
            // its own flag.
            if (auto* voxel = other->gameObject()->GetComponent<DurableObstacleVoxel>()) voxel->Break(false, true);
        }
    }
    if (spawnDebris) {
        // The burst is built from this object, so it has to come before the Destroy below.
        DebrisBurstRequest burst = VoxelDebrisBurst(*gameObject(), debrisCount);
        SpawnDebrisBurst(burst, debris);
    }
    Engine::Destroy(gameObject());
}

void DurableObstacleVoxel::Describe(Engine::Fields& f) {
    f("maxDurability", maxDurability)("collisionLayerMask", collisionLayerMask)("debrisCount", debrisCount);
    DescribeDebrisBurst(f, debris);
    f("chainDestroy", chainDestroy)("crackDecalTemplate", crackDecalTemplate)("crackDecalOffset", crackDecalOffset)(
        "crackDecalSizeRange", crackDecalSizeRange)("hasUvVariation", hasUvVariation)("baseMapST", baseMapST);
}

}  // namespace Game
