#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace Engine {
class AudioClip;
class Template;
}  // namespace Engine

namespace Game {

/// Marks a core voxel: breaking it collapses its part (or the whole body) and kills the enemy.
class VoxelPartCollapseTrigger final : public Engine::Component {
public:
    static constexpr const char* SoundObjectName = "CollapseSfx";

    // Settings
    bool disconnectsAll = false;     ///< collapse every voxel part of the body, not just this one's
    std::shared_ptr<const Engine::Template> vfxTemplate;  ///< effect spawned at the voxel; removed once its particles are gone
    std::shared_ptr<const Engine::AudioClip> collapseSfx;
    float collapseVolume = 1.0f;
    float collapseSpatialBlend = 1.0f;  ///< 1 = fully positional

    /// The effect and the sound at `position`. The sound plays from an object of its own so that
    /// it finishes after the voxel is gone.
    void SpawnVFX(const glm::vec3& position);

    void Describe(Engine::Fields& f) override;
};

}  // namespace Game
