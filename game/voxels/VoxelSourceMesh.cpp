/*
 * Finds the bounds and material a voxel generator works from, reading them off components of the
 * source object.
 */
#include "game/voxels/VoxelSourceMesh.h"

#include "engine/core/GameObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace Game {

bool VoxelSourceLocalBounds(const Engine::GameObject& source, Engine::Bounds& bounds) {
    if (auto* filter = source.GetComponent<Engine::MeshFilter>())
        if (const Engine::Mesh* mesh = filter->mesh()) {
            bounds = mesh->bounds();
            return true;
        }
    // Clears the output too, so a failed call leaves none of the caller's old bounds behind.
    bounds = {};
    return false;
}

std::shared_ptr<const Engine::Material> VoxelSourceMaterial(const Engine::GameObject& source) {
    auto* renderer = source.GetComponent<Engine::MeshRenderer>();
    return renderer ? renderer->sharedMaterial() : nullptr;
}

}  // namespace Game
