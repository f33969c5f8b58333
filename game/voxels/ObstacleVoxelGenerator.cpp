/*
 * Finds voxels by grid cell and breaks the ones around a voxel that was hit. The cell map is built
 * on the first hit from the container's children and shrinks as chain breaks take voxels out.
 * ObstacleVoxel::Break starts the chain through OnVoxelHit, which calls Break(false) on the
 * neighbours, so control does not come back here from them.
 */
#include "game/voxels/ObstacleVoxelGenerator.h"

#include "engine/audio/AudioClip.h"
#include "engine/physics/LayerFields.h"
#include "engine/resources/Fields.h"
#include "engine/resources/Template.h"
#include "game/voxels/VoxelSourceMesh.h"
#include "game/voxels/ObstacleVoxel.h"

namespace Game {

ENGINE_COMPONENT(ObstacleVoxelGenerator);

// An assigned container wins; otherwise the first direct child with the expected name is used.
// Null when there is neither.
Engine::Transform* ObstacleVoxelGenerator::FindContainer() const {
    if (voxelContainer) return voxelContainer.get();
    for (Engine::Transform* child : transform()->Children())
        if (child->gameObject()->name == ContainerName) return child;
    return nullptr;
}

void ObstacleVoxelGenerator::EnsureMap() {
    if (voxelMap) return;
    // Created before the container is looked up, so without one the map stays empty but present,
    // and OnVoxelHit can use it without a check.
    voxelMap.emplace();
    Engine::Transform* container = FindContainer();
    if (!container) return;
    for (Engine::Transform* child : container->Children()) {
        auto* voxel = child->gameObject()->GetComponent<ObstacleVoxel>();
        // If two voxels hold the same cell, the later child replaces the earlier one.
        if (voxel && !voxel->IsDestroyed()) (*voxelMap)[voxel->GridPos()] = voxel;
    }
}

bool ObstacleVoxelGenerator::TryGetLocalBounds(Engine::Bounds& bounds) const {
    return VoxelSourceLocalBounds(*gameObject(), bounds);
}

std::shared_ptr<const Engine::Material> ObstacleVoxelGenerator::GetSourceMaterial() const {
    return VoxelSourceMaterial(*gameObject());
}

// Visits the 3 x 3 x 3 block of cells round the hit one: for (2, 0, 5) that is x 1 to 3, y -1 to 1
// and z 4 to 6, less the centre. Cells without an entry are skipped.
void ObstacleVoxelGenerator::OnVoxelHit(ObstacleVoxel* hitVoxel) {
    if (!hitVoxel) return;
    EnsureMap();
    const glm::ivec3 center = hitVoxel->GridPos();
    voxelMap->erase(center);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz) {
                if (dx == 0 && dy == 0 && dz == 0) continue;
                auto found = voxelMap->find(center + glm::ivec3(dx, dy, dz));
                if (found == voxelMap->end()) continue;
                // Copied before the erase, which invalidates `found`. The entry goes even if its
                // voxel is already gone: a voxel that breaks without chaining does not report
                // here, so entries can outlive their voxels.
                Engine::Ref<ObstacleVoxel> neighbour = found->second;
                voxelMap->erase(found);
                if (neighbour && !neighbour->IsDestroyed()) neighbour->Break(false);
            }
}

// The cell map is not described; EnsureMap rebuilds it from the cells stored on the voxels.
void ObstacleVoxelGenerator::Describe(Engine::Fields& f) {
    f("resolution", resolution)("voxelTemplate", voxelTemplate)("voxelLayer", voxelLayer)("gap", gap)(
        "voxelContainer", voxelContainer)("voxelDurability", voxelDurability)(
        "voxelCrackDecalTemplate", voxelCrackDecalTemplate)("voxelCollisionLayerMask", voxelCollisionLayerMask)(
        "randomizeVoxelUv", randomizeVoxelUv)("voxelUvTiling", voxelUvTiling)("chunkShape", chunkShape)(
        "chunkVoxelMin", chunkVoxelMin)("chunkVoxelMax", chunkVoxelMax)("chunkSizeMin", chunkSizeMin)(
        "chunkSizeMax", chunkSizeMax)("protrusionCountMin", protrusionCountMin)(
        "protrusionCountMax", protrusionCountMax)("chunkDurability", chunkDurability)(
        "chunkBreakClips", chunkBreakClips)("chunkBreakVolume", chunkBreakVolume)(
        "debugColorizeChunks", debugColorizeChunks)("debugGizmoChunks", debugGizmoChunks);
}

}  // namespace Game
