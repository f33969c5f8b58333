#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Enum.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/Mesh.h"

namespace Engine {
class AudioClip;
class Material;
class Template;
}  // namespace Engine

namespace Game {

class ObstacleVoxel;

/// How durable voxels are grouped into chunks that share hit points.
enum class ChunkShape : int {
    Rectangular = 0,      ///< boxes with per-axis edge lengths
    Blob = 1,             ///< irregular polyominoes
    SemiRectangular = 2,  ///< boxes with protruding voxels
};

/// Hash of a grid cell, for maps keyed by grid position.
struct GridPosHash {
    std::size_t operator()(const glm::ivec3& p) const {
        return (static_cast<std::size_t>(p.x) * 73856093u) ^ (static_cast<std::size_t>(p.y) * 19349663u) ^
               (static_cast<std::size_t>(p.z) * 83492791u);
    }
};

/// The root of a voxel obstacle. Holds the settings its voxels were baked from (the bake tool
/// reads them out of content; the game never builds voxels) and, at run time, the map from grid
/// position to simple voxel that the chain break uses to find neighbours.
class ObstacleVoxelGenerator final : public Engine::Component {
public:
    static constexpr std::string_view ContainerName = "Voxels";

    // Settings
    glm::ivec3 resolution{4, 4, 4};  ///< voxel divisions along x, y, z over the source mesh; each ≥ 1
    std::shared_ptr<const Engine::Template> voxelTemplate;  ///< cube copied per voxel; none = plain cubes
    Engine::LayerField voxelLayer = 0;  ///< layer of the voxels and their children
    float gap = 0.0f;                ///< shrink ratio of the cell size between voxels (0 = packed)
    Engine::Ref<Engine::Transform> voxelContainer;  ///< holds the voxels; unset = child "Voxels"
    int voxelDurability = 0;         ///< 0: simple voxels; ≥ 1: durable voxels of that durability
    std::shared_ptr<const Engine::Template> voxelCrackDecalTemplate;  ///< crack decal of durable voxels
    Engine::LayerMask voxelCollisionLayerMask = Engine::kAllLayers;  ///< layers that wear durable voxels
    bool randomizeVoxelUv = false;   ///< random texture offset and flip per voxel
    glm::vec2 voxelUvTiling{1.0f, 1.0f};  ///< tiling of that variation: above 1 finer, below 1 coarser
    ChunkShape chunkShape = ChunkShape::Blob;
    int chunkVoxelMin = 1;           ///< Blob: voxels per chunk; a maximum of 1 means no chunks
    int chunkVoxelMax = 1;
    glm::ivec3 chunkSizeMin{1, 1, 1};  ///< Rectangular / SemiRectangular: edge lengths in voxels
    glm::ivec3 chunkSizeMax{1, 1, 1};
    int protrusionCountMin = 1;      ///< SemiRectangular: voxels sticking out of the box
    int protrusionCountMax = 2;
    int chunkDurability = 0;         ///< hit points per chunk; 0 = voxelDurability × its voxel count
    std::vector<std::shared_ptr<const Engine::AudioClip>> chunkBreakClips;
    float chunkBreakVolume = 1.0f;
    bool debugColorizeChunks = false;  ///< tint every chunk in its own colour (visible in the game)
    bool debugGizmoChunks = false;     ///< chunk colours in the editor's view only

    // Read-only views for the builder.
    glm::ivec3 Resolution() const { return resolution; }
    const std::shared_ptr<const Engine::Template>& VoxelTemplate() const { return voxelTemplate; }
    int VoxelLayer() const { return voxelLayer; }
    float Gap() const { return gap; }
    Engine::Transform* VoxelContainer() const { return voxelContainer.get(); }
    void SetVoxelContainer(Engine::Transform* container) { voxelContainer = container; }
    int VoxelDurability() const { return voxelDurability; }
    const std::shared_ptr<const Engine::Template>& VoxelCrackDecalTemplate() const { return voxelCrackDecalTemplate; }
    Engine::LayerMask VoxelCollisionLayerMask() const { return voxelCollisionLayerMask; }
    bool RandomizeVoxelUv() const { return randomizeVoxelUv; }
    glm::vec2 VoxelUvTiling() const { return voxelUvTiling; }
    ChunkShape ChunkShapeMode() const { return chunkShape; }
    int ChunkVoxelMin() const { return chunkVoxelMin; }
    int ChunkVoxelMax() const { return chunkVoxelMax; }
    glm::ivec3 ChunkSizeMin() const { return chunkSizeMin; }
    glm::ivec3 ChunkSizeMax() const { return chunkSizeMax; }
    int ProtrusionCountMin() const { return protrusionCountMin; }
    int ProtrusionCountMax() const { return protrusionCountMax; }
    int ChunkDurability() const { return chunkDurability; }
    const std::vector<std::shared_ptr<const Engine::AudioClip>>& ChunkBreakClips() const { return chunkBreakClips; }
    float ChunkBreakVolume() const { return chunkBreakVolume; }
    bool DebugColorizeChunks() const { return debugColorizeChunks; }
    bool DebugGizmoChunks() const { return debugGizmoChunks; }

    /// Builds the grid map from the container's direct children when it does not exist yet.
    void EnsureMap();
    /// Local-space bounds of the root's source mesh; zero bounds and false without one.
    bool TryGetLocalBounds(Engine::Bounds& bounds) const;
    /// The shared material of the root's mesh renderer, or none.
    std::shared_ptr<const Engine::Material> GetSourceMaterial() const;
    /// Chain break: removes the hit voxel from the map and breaks, without chaining, every live
    /// voxel of the 26 cells around it.
    void OnVoxelHit(ObstacleVoxel* hitVoxel);

    /// Voxels in the map (after `EnsureMap`); 0 before it is built.
    int MappedVoxelCount() const { return voxelMap ? static_cast<int>(voxelMap->size()) : 0; }
    bool HasMap() const { return voxelMap.has_value(); }

    void Describe(Engine::Fields& f) override;

private:
    Engine::Transform* FindContainer() const;

    std::optional<std::unordered_map<glm::ivec3, Engine::Ref<ObstacleVoxel>, GridPosHash>> voxelMap;
};

}  // namespace Game

ENGINE_ENUM(Game::ChunkShape, {Game::ChunkShape::Rectangular, "Rectangular"}, {Game::ChunkShape::Blob, "Blob"},
            {Game::ChunkShape::SemiRectangular, "SemiRectangular"});
