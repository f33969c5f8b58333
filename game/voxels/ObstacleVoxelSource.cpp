/*
 * Ties the bake settings of a voxel obstacle to the key names its content document uses, in one
 * chained field list.
 */
#include "game/voxels/ObstacleVoxelSource.h"

#include "engine/resources/AssetTypes.h"
#include "engine/resources/Fields.h"

namespace Game {

ENGINE_ASSET(ObstacleVoxelSource);

void ObstacleVoxelSource::Describe(Engine::Fields& f) {
    f("output", output)("name", name)("seed", seed)("mesh", mesh)("material", material)("scale", scale)(
        "prefix", prefix)("ghostOnBreak", ghostOnBreak)("hitSurface", hitSurface);
}

}  // namespace Game
