#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Engine {
class Transform;
}

namespace Game {

/// The last kill of a level in slow motion: the time scale eases down to `slowTimeScale`, holds
/// and eases back to 1, and the camera leans a little towards the falling enemy and back. It runs
/// on unscaled time, so its length in real seconds is fixed whatever it does to the clock, and a
/// run with a fixed frame time sees the same curve frame by frame.
class LastKillSlowMotion final : public Engine::Component {
public:
    // Settings
    float slowTimeScale = 0.25f;  ///< time scale at the slowest
    float easeInDuration = 0.15f; ///< real seconds from 1 down to `slowTimeScale`
    float holdDuration = 0.45f;   ///< real seconds at `slowTimeScale`
    float easeOutDuration = 0.4f; ///< real seconds back up to 1
    float cameraLean = 0.12f;     ///< fraction of the way to the enemy the camera moves at most
    float maxCameraLean = 0.8f;   ///< world units the camera moves at most
    Engine::Ref<Engine::Transform> cameraTransform;  ///< the main camera's when unset

    /// Starts the slow motion towards `target` (may be null: no camera lean); a running one restarts.
    void Play(Engine::Transform* target);
    /// While playing, the player's input is held off.
    bool Playing() const { return playing; }
    float Duration() const { return easeInDuration + holdDuration + easeOutDuration; }
    /// The time scale `realSeconds` after the start (1 before and after).
    float TimeScaleAt(float realSeconds) const;
    /// How far the camera leans `realSeconds` after the start, 0..1 of its full lean.
    float LeanAt(float realSeconds) const;

    void Update() override;
    void OnDisable() override;
    void Describe(Engine::Fields& f) override;

private:
    void ApplyLean(float weight);
    void Finish();

    bool playing = false;
    float elapsed = 0.0f;
    glm::vec3 leanAtFull{0.0f};     ///< camera offset at full lean, world units
    glm::vec3 appliedLean{0.0f};    ///< offset added to the camera so far
};

}  // namespace Game
