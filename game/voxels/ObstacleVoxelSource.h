#pragma once

#include <cstdint>
#include <string>

#include <glm/glm.hpp>

namespace Engine {
class Fields;
}

namespace Game {

/// A voxel obstacle as authored in content (content/VoxelSources/*.json): its source mesh and
/// the settings the bake tool builds its voxels from. The tool writes the built obstacle to
/// `output` as a template; the game only ever loads that template.
///
/// Besides these fields the document holds three objects copied into the built template:
/// "generator" (the `ObstacleVoxelGenerator` fields), "voxel" (fields of every simple or durable
/// voxel) and "chunk" (fields of every chunk).
struct ObstacleVoxelSource {
    std::string output;              ///< resource path of the built template
    std::string name = "Obstacle";   ///< root object name
    std::uint32_t seed = 1;          ///< every random choice of the bake comes from it
    std::string mesh = "Cube";       ///< source mesh: a primitive name or an OBJ resource path
    std::string material;            ///< resource path of the source material ("" = none)
    glm::vec3 scale{1.0f};           ///< root object scale
    std::string prefix = "Voxel";    ///< voxel objects are named prefix_x_y_z
    /// For voxel kinds that can stay behind as invisible colliders when they break; written to
    /// every voxel component that has the field.
    bool ghostOnBreak = true;
    /// What an arrow sticking into it sounds like: a `HitSurfaceKind` name put on the built
    /// root as a `HitSurface`; "" puts none.
    std::string hitSurface;

    void Describe(Engine::Fields& f);
};

}  // namespace Game
