#pragma once

namespace Game {

/// What a chunk needs of the durable voxels below it: the durable voxel type implements it, and
/// the chunk finds its voxels by this interface when it is created.
class IChunkVoxel {
public:
    virtual ~IChunkVoxel() = default;
    virtual bool IsDestroyed() const = 0;
    /// Breaks the voxel; the chunk passes spawnDebris = false and throws one burst for all.
    virtual void Break(bool chain, bool spawnDebris) = 0;
};

}  // namespace Game
