/*
 * Breaks a voxel on its first accepted contact and passes a chain break on to the generator that
 * owns its grid. The stored cell and generator are the link between the two: the generator finds
 * the neighbours by cell and calls Break(false) on them, so they do not chain in turn.
 */
#include "game/voxels/ObstacleVoxel.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/physics/Collision.h"
#include "engine/physics/LayerFields.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Fields.h"
#include "game/voxels/ObstacleVoxelGenerator.h"

namespace Game {

ENGINE_COMPONENT(ObstacleVoxel);

void ObstacleVoxel::EditorSetup(const glm::ivec3& pos, ObstacleVoxelGenerator* ownerBlock) {
    gridPos = pos;
    block = ownerBlock;
}

void ObstacleVoxel::OnCollisionEnter(const Engine::Collision& collision) {
    if (destroyed || !collision.gameObject) return;
    int layer = collision.gameObject->layer();
    if (!collisionLayerMask.Contains(layer)) return;
    Break(true);
}

void ObstacleVoxel::Break(bool chain) {
    if (destroyed) return;
    destroyed = true;
    // Runs after `destroyed` is set, so the generator does not take this voxel for a living one
    // when it builds its map.
    if (chain && chainTrigger && block) block->OnVoxelHit(this);

    DebrisBurstRequest burst = VoxelDebrisBurst(*gameObject(), debrisCount);
    SpawnDebrisBurst(burst, debris);

    Engine::Destroy(gameObject());
}

void ObstacleVoxel::Describe(Engine::Fields& f) {
    f("chainTrigger", chainTrigger)("collisionLayerMask", collisionLayerMask)("debrisCount", debrisCount);
    DescribeDebrisBurst(f, debris);
    f("gridPos", gridPos)("block", block);
}

}  // namespace Game
