#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/PhysicsTypes.h"
#include "engine/render/Mesh.h"

namespace Engine {
class Fields;
class GameObject;
class Material;
class Transform;
}  // namespace Engine

namespace Game {

/// How the small cubes of a breaking voxel fly; shared by every voxel kind.
struct DebrisBurstSettings {
    float minDebrisSize = 0.05f;  ///< edge length range of a cube, world units
    float maxDebrisSize = 0.15f;
    float minForce = 2.0f;        ///< impulse range, N·s (a speed in m/s for a cube of mass 1)
    float maxForce = 5.0f;
    float upwardBias = 0.3f;      ///< 0 = anywhere over the upper hemisphere; larger = more upward
    float angularImpulse = 10.0f; ///< spin impulse scale; 0 or less: no spin
    Engine::LayerField debrisLayer = 0;
    float debrisLifetime = 3.0f;  ///< seconds until a cube is removed; 0 or less: never
};

/// Where and how one burst appears.
struct DebrisBurstRequest {
    int count = 0;                                   ///< 0 or less: no burst
    Engine::Bounds region;                           ///< cubes start anywhere inside it
    std::shared_ptr<const Engine::Material> material;  ///< shared by every cube; none keeps the default
    /// Cubes without a collider fly through everything; a kept collider ignores these layers.
    bool keepCollider = false;
    Engine::LayerMask excludeLayers = 0;
    Engine::Transform* parent = nullptr;             ///< re-parented there (world pose kept) when given
    bool castShadows = true;
};

/// Throws out `request.count` unit cubes, drawing, per cube and in this order: the position per
/// axis (x, y, z), the rotation, the scale, the direction, the impulse and the spin. Returns the
/// cubes.
std::vector<Engine::GameObject*> SpawnDebrisBurst(const DebrisBurstRequest& request, const DebrisBurstSettings& settings);

/// The burst of a single breaking voxel: `count` cubes inside its position ± half its world
/// scale, in its renderer's material.
DebrisBurstRequest VoxelDebrisBurst(const Engine::GameObject& voxel, int count);

/// Lists the burst fields in the order the voxel tables give them (debris count excluded).
void DescribeDebrisBurst(Engine::Fields& f, DebrisBurstSettings& settings);

}  // namespace Game
