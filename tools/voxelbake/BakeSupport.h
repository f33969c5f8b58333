#pragma once

// What the two voxel builders share: the source mesh, the field names of registered types, and
// the settings of a component read from a content object.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/World.h"
#include "engine/render/Mesh.h"
#include "engine/resources/Fields.h"

namespace Game::VoxelBake {

/// A primitive by name ("Cube") or a mesh by resource path.
bool LoadMesh(const std::string& name, std::shared_ptr<const Engine::Mesh>& mesh, std::string& error);

/// Names of the fields a registered component type describes; empty for an unknown type.
std::set<std::string> DescribedFields(Engine::World& world, const std::string& typeName);

/// Reads the plain settings of `fields` into `component` (asset and reference fields named in
/// `skipped` are left out: they are checked when the built template loads). Problems are named
/// with `where` and added to `errors`.
void ReadPlainSettings(Engine::Component& component, const Engine::Json& fields, const std::vector<std::string>& skipped,
                       const std::string& where, std::vector<std::string>& errors);

/// Keeps only the keys of `component` that the type describes (and "type"): a field the type
/// lacks would make the template invalid.
void KeepDescribedFields(Engine::Json& component, const std::set<std::string>& described);

inline Engine::Json Vec3(const glm::vec3& v) { return Engine::Json::array({v.x, v.y, v.z}); }

}  // namespace Game::VoxelBake
