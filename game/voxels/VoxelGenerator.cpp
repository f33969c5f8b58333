#include "game/voxels/VoxelGenerator.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Fields.h"
#include "engine/resources/Template.h"

namespace Game {

ENGINE_COMPONENT(VoxelGenerator);

bool VoxelGenerator::TryGetLocalBounds(Engine::Bounds& bounds) const {
    // The engine has no skinned renderer; the mesh filter is the only source mesh.
    if (auto* filter = gameObject()->GetComponent<Engine::MeshFilter>())
        if (const Engine::Mesh* mesh = filter->mesh()) {
            bounds = mesh->bounds();
            return true;
        }
    bounds = {};
    return false;
}

std::shared_ptr<const Engine::Material> VoxelGenerator::GetSourceMaterial() const {
    auto* renderer = gameObject()->GetComponent<Engine::MeshRenderer>();
    return renderer ? renderer->sharedMaterial() : nullptr;
}

void VoxelGenerator::Describe(Engine::Fields& f) {
    f("resolution", resolution)("voxelTemplate", voxelTemplate)("voxelMaterial", voxelMaterial)("gap", gap)(
        "voxelLayer", voxelLayer)("prefix", prefix)("ghostOnBreak", ghostOnBreak)("voxelContainer", voxelContainer);
}

}  // namespace Game
