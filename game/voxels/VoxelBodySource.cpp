/*
 * Ties the output, name, seed and base template of a voxel body to their content keys.
 */
#include "game/voxels/VoxelBodySource.h"

#include "engine/resources/AssetTypes.h"
#include "engine/resources/Fields.h"

namespace Game {

ENGINE_ASSET(VoxelBodySource);

void VoxelBodySource::Describe(Engine::Fields& f) { f("output", output)("name", name)("seed", seed)("base", base); }

}  // namespace Game
