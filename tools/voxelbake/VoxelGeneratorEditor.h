#pragma once

// The editor-time builder of voxel bodies: voxelizes the source objects of a template (limb
// shells, heads, reflective walls) into voxels with `VoxelDebris`, under their parts. Runs at
// build time only (the voxelbake tool); the game loads its output.

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Random.h"
#include "engine/resources/Fields.h"

namespace Game::VoxelGeneratorEditor {

/// How one source object's voxels are made, besides its `VoxelGenerator` settings.
struct VoxelOptions {
    Engine::Json voxelFields = Engine::Json::object();     ///< `VoxelDebris` fields of every voxel
    Engine::Json voxelComponents = Engine::Json::array();  ///< further components of every voxel
    struct Core {
        glm::ivec3 cell{0};
        bool random = false;  ///< draw the cell from the bake's random generator instead
        Engine::Json trigger = Engine::Json::object();  ///< `VoxelPartCollapseTrigger` fields
    };
    std::vector<Core> cores;
};

/// Generate: clears `node`'s container (its child "Voxels", made when missing) and fills it with
/// one voxel per cell of its `VoxelGenerator` resolution whose centre lies inside the object's
/// source mesh; hides the source renderer. Returns false with `errors` when the object has no
/// generator or no usable mesh.
bool Generate(Engine::Json& node, const VoxelOptions& options, Engine::RandomGenerator& random,
              std::vector<std::string>& errors);
/// Clear: removes every voxel of `node`'s container.
void Clear(Engine::Json& node);
/// Add Prefix: names the container's voxels `prefix_` + their name (once).
void AddPrefix(Engine::Json& node, const std::string& prefix);
/// Apply Ghost On Break: writes `on` into every voxel's `VoxelDebris.ghostOnBreak`.
void ApplyGhostOnBreak(Engine::Json& node, bool on);

/// Builds the template of a `VoxelBodySource` document. `sourceName` names it in messages.
/// Returns a null document when anything is wrong, with every problem in `errors`.
Engine::Json Bake(const Engine::Json& source, const std::string& sourceName, std::vector<std::string>& errors);

}  // namespace Game::VoxelGeneratorEditor
