#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/Mesh.h"

namespace Engine {
class Material;
class Template;
}  // namespace Engine

namespace Game {

/// The source object of a voxel body part: the settings its voxels were baked from by the bake
/// tool (the game never builds voxels at run time).
class VoxelGenerator final : public Engine::Component {
public:
    // Settings
    glm::ivec3 resolution{4, 4, 4};  ///< voxel divisions per axis over the source mesh; each ≥ 1
    std::shared_ptr<const Engine::Template> voxelTemplate;  ///< unit cube scaled to the cell; none = plain cubes
    std::shared_ptr<const Engine::Material> voxelMaterial;  ///< overrides the template's material when set
    float gap = 0.0f;                ///< shrink ratio of the cell size (0 = packed tight)
    /// Layer of the voxels: the enemy body layer (13) that the arrow's sticking rules and the
    /// collision matrix expect for enemy bodies; 17 is for stand-alone scenery.
    Engine::LayerField voxelLayer = 13;
    std::string prefix;              ///< voxels are named [prefix_]Voxel_x_y_z
    bool ghostOnBreak = true;        ///< copied into every voxel's VoxelDebris
    Engine::Ref<Engine::Transform> voxelContainer;

    glm::ivec3 Resolution() const { return resolution; }
    const std::shared_ptr<const Engine::Template>& VoxelTemplate() const { return voxelTemplate; }
    const std::shared_ptr<const Engine::Material>& VoxelMaterial() const { return voxelMaterial; }
    float Gap() const { return gap; }
    int VoxelLayer() const { return voxelLayer; }
    const std::string& Prefix() const { return prefix; }
    bool GhostOnBreak() const { return ghostOnBreak; }
    Engine::Transform* VoxelContainer() const { return voxelContainer.get(); }
    void SetVoxelContainer(Engine::Transform* container) { voxelContainer = container; }

    /// Local bounds of the object's source mesh; zero bounds and false without one.
    bool TryGetLocalBounds(Engine::Bounds& bounds) const;
    /// The shared material of the object's mesh renderer, or none.
    std::shared_ptr<const Engine::Material> GetSourceMaterial() const;

    void Describe(Engine::Fields& f) override;
};

}  // namespace Game
