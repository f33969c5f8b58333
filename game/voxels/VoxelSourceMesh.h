#pragma once

#include <memory>

#include "engine/render/Mesh.h"

namespace Engine {
class GameObject;
class Material;
}  // namespace Engine

namespace Game {

/// The mesh a voxel generator fills, read from its own object. The engine has no skinned
/// renderer, so the mesh filter is the only source mesh.
bool VoxelSourceLocalBounds(const Engine::GameObject& source, Engine::Bounds& bounds);
/// The source renderer's shared material, or null.
std::shared_ptr<const Engine::Material> VoxelSourceMaterial(const Engine::GameObject& source);

}  // namespace Game
