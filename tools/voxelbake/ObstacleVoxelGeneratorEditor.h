#pragma once

// The editor-time builder of voxel obstacles: fills a source mesh's volume with cells, groups
// durable voxels into chunks and writes the built obstacle as a template. Runs at build time
// only (the voxelbake tool); the game loads its output.

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Random.h"
#include "engine/render/Mesh.h"
#include "engine/resources/Fields.h"
#include "game/voxels/ObstacleVoxelGenerator.h"

namespace Game::ObstacleVoxelGeneratorEditor {

/// The cells of `resolution` over the mesh's bounds whose centre lies inside the mesh, in grid
/// order (x outermost, z innermost). Inside means an odd number of surface crossings along a ray.
std::vector<glm::ivec3> FillMeshVolume(const Engine::Mesh& mesh, glm::ivec3 resolution);

/// One chunk: its cells and, for the box shapes, the box drawn for it.
struct ChunkPlan {
    std::vector<glm::ivec3> cells;
    glm::ivec3 boxSize{1, 1, 1};  ///< box shapes: edge lengths drawn (cells outside the volume stay out)
    int protrusions = 0;          ///< SemiRectangular: cells added outside the box
};

/// True when the settings group voxels into chunks at all.
bool UsesChunks(const ObstacleVoxelGenerator& settings);

/// Partitions the cells into chunks by the generator's chunk shape; every cell ends in exactly one.
std::vector<ChunkPlan> PlanChunks(const std::vector<glm::ivec3>& cells, const ObstacleVoxelGenerator& settings,
                                  Engine::RandomGenerator& random);

/// Builds the template of a source document (see `ObstacleVoxelSource`). `sourceName` names it
/// in messages. Returns a null document when anything is wrong, with every problem in `errors`;
/// `warnings` gets what the bake had to leave out.
Engine::Json Bake(const Engine::Json& source, const std::string& sourceName, std::vector<std::string>& errors,
                  std::vector<std::string>& warnings);

/// The bake's text form: two-space indent and a final newline, identical for identical input.
std::string ToText(const Engine::Json& baked);

}  // namespace Game::ObstacleVoxelGeneratorEditor
