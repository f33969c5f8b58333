#pragma once

#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "game/voxels/IChunkVoxel.h"
#include "game/voxels/VoxelDebrisBurst.h"

namespace Engine {
class AudioClip;
}

namespace Game {

/// A group of durable voxels sharing one pool of hit points: every new hitter costs one point,
/// and when the pool is spent every voxel vanishes at once in one debris burst and one sound.
class ObstacleVoxelChunk final : public Engine::Component {
public:
    /// The shader property the debug tint writes.
    static int BaseColorId();

    // Settings
    int maxHp = 3;                   ///< hit points of the whole chunk
    std::vector<std::shared_ptr<const Engine::AudioClip>> breakClips;  ///< one is played on break
    float breakVolume = 1.0f;
    float debrisPerVoxel = 3.0f;     ///< cubes per voxel in the final burst
    DebrisBurstSettings debris;
    Engine::Color debugColor{1.0f, 1.0f, 1.0f, 1.0f};
    bool applyMaterialColor = false; ///< tint the chunk's renderers with debugColor
    bool drawGizmo = false;          ///< editor-only marker

    void EditorSetup(int hp, std::vector<std::shared_ptr<const Engine::AudioClip>> clips, float volume);
    void EditorSetupDebugColor(const Engine::Color& color, bool applyMaterial, bool gizmo);
    /// Costs one hit point for a source not seen before; false for a repeat or a broken chunk.
    bool TryRegisterHit(int sourceId);
    /// Breaks every voxel of the chunk at once, with one sound and one debris burst.
    void BreakAll();

    int CurrentHp() const { return currentHp; }
    bool IsBroken() const { return broken; }
    /// The chunk's voxels, as found when it was created (some may be gone since).
    std::vector<IChunkVoxel*> Voxels() const;

    void Awake() override;
    void Describe(Engine::Fields& f) override;

private:
    void ApplyDebugColor();

    int currentHp = 3;
    bool broken = false;
    std::vector<Engine::Ref<IChunkVoxel>> voxels;
    std::unordered_set<int> damagedBy;
};

}  // namespace Game
