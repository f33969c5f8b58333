#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/physics/PhysicsTypes.h"
#include "game/voxels/VoxelDebrisBurst.h"

namespace Game {

class ObstacleVoxelGenerator;

/// A simple voxel: breaks on the first contact with a body on its contact layers, throws out
/// debris and, as a chain trigger, blows out its 26 neighbours on the obstacle's grid.
class ObstacleVoxel final : public Engine::Component {
public:
    // Settings
    bool chainTrigger = false;       ///< a break by contact also breaks the 26 grid neighbours
    Engine::LayerMask collisionLayerMask = Engine::kAllLayers;  ///< layers whose contact breaks it
    int debrisCount = 6;             ///< cubes in its debris burst
    DebrisBurstSettings debris;      ///< the rest of the burst, as every voxel kind has it

    /// Stores the cell and the owning generator (the bake writes both).
    void EditorSetup(const glm::ivec3& pos, ObstacleVoxelGenerator* ownerBlock);
    /// Breaks once: chain (when asked and a chain trigger), debris, then removes the object.
    void Break(bool chain);

    glm::ivec3 GridPos() const { return gridPos; }
    bool IsDestroyed() const { return destroyed; }
    ObstacleVoxelGenerator* Block() const { return block.get(); }

    void OnCollisionEnter(const Engine::Collision& collision) override;
    void Describe(Engine::Fields& f) override;

private:
    glm::ivec3 gridPos{0};
    Engine::Ref<ObstacleVoxelGenerator> block;
    bool destroyed = false;
};

}  // namespace Game
