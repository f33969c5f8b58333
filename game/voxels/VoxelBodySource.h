#pragma once

#include <cstdint>
#include <string>

namespace Engine {
class Fields;
}

namespace Game {

/// A voxel body as authored in content (content/VoxelSources/*.json): a template tree, given
/// inline as "root" or as the resource path of an existing template in `base`, and the list of
/// its objects to voxelize. The bake tool writes the built body to `output`; the game only loads
/// that template.
///
/// Each entry of "parts" names one source object and how to build it:
/// - "path": name path from the root to the object ("Hips/Chest/Head/Mesh"; "" = the root);
/// - "generator": `VoxelGenerator` fields; "voxel": fields of every `VoxelDebris`;
/// - "part": `VoxelPart` fields (absent: the voxels belong to no part, as on scenery);
/// - "voxelComponents": further components every voxel carries (a `VoxelReflect` marker);
/// - "cores": core voxels, each {"cell": [x, y, z]} or {"random": true} (a cell drawn from the
///   seed) with "trigger": `VoxelPartCollapseTrigger` fields;
/// - "removeFromParent": component types taken off the source object's parent (the bone's own
///   capsule and hit points, which the voxels replace).
struct VoxelBodySource {
    std::string output;              ///< resource path of the built template
    std::string name;                ///< root object name ("" keeps the template's)
    std::uint32_t seed = 1;          ///< every random choice of the bake comes from it
    std::string base;                ///< template the body starts from ("" = the inline "root")

    void Describe(Engine::Fields& f);
};

}  // namespace Game
