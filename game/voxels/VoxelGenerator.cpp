/*
 * Gives content access to the bake settings of a voxel body part and answers queries about its
 * source object. Bounds and material are not stored here: each call passes the component's own
 * object to the shared source mesh helpers, which look them up afresh.
 */
#include "game/voxels/VoxelGenerator.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/physics/LayerFields.h"
#include "engine/render/Material.h"
#include "engine/resources/Fields.h"
#include "engine/resources/Template.h"
#include "game/voxels/VoxelSourceMesh.h"

namespace Game {

ENGINE_COMPONENT(VoxelGenerator);

bool VoxelGenerator::TryGetLocalBounds(Engine::Bounds& bounds) const {
    return VoxelSourceLocalBounds(*gameObject(), bounds);
}

std::shared_ptr<const Engine::Material> VoxelGenerator::GetSourceMaterial() const {
    return VoxelSourceMaterial(*gameObject());
}

void VoxelGenerator::Describe(Engine::Fields& f) {
    f("resolution", resolution)("voxelTemplate", voxelTemplate)("voxelMaterial", voxelMaterial)("gap", gap)(
        "voxelLayer", voxelLayer)("prefix", prefix)("ghostOnBreak", ghostOnBreak)("voxelContainer", voxelContainer);
}

}  // namespace Game
