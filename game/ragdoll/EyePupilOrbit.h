#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "game/arrows/ArrowTargets.h"

namespace Engine {
class RendererComponent;
class Transform;
}  // namespace Engine

namespace Game {

class EyelidMeshGenerator;

/// Drives an enemy's pupils through per-renderer overrides of "_PupilDirection" (a unit
/// direction in the renderer's local frame) and "_PupilRadius", and its eyelids' openings. At
/// rest the pupils look along `baseDirection` (or at `lookAtTarget`); a hit (`TriggerSpin`) makes
/// them circle and dilate while the eyelids snap open and close again.
class EyePupilOrbit final : public Engine::Component, public IArrowEye {
public:
    /// Candidate peak openings of one hit reaction, one per eyelid.
    struct AttackOpeningSet {
        std::vector<float> angles{180.0f, 180.0f};  ///< degrees; missing entries use the first
        void Describe(Engine::Fields& f);
    };

    // Settings
    std::vector<Engine::Ref<Engine::RendererComponent>> targetRenderers{2};  ///< pupil/eye renderers
    std::vector<float> speedMultipliers{1.0f, -1.0f};  ///< per renderer orbit speed and sense; missing = 1
    glm::vec3 baseDirection{0.0f, 0.0f, 1.0f};         ///< rest direction, renderer-local
    float orbitRadius = 0.15f;       ///< orbit cone: the pupil tilts orbitRadius x 90 degrees off the rest direction
    int rotationCount = 3;           ///< full circles per spin; 0 or less only dilates
    float spinDuration = 1.0f;       ///< seconds
    float basePupilRadius = 0.25f;   ///< pupil radius at rest
    float peakPupilRadius = 0.6f;    ///< pupil radius in the middle of a spin
    std::vector<Engine::Ref<EyelidMeshGenerator>> eyelids{2};
    float baseOpeningAngle = 60.0f;  ///< eyelid opening at rest, degrees
    std::vector<AttackOpeningSet> attackOpeningSets{1};  ///< one is picked at random per hit
    float eyelidDuration = 0.5f;      ///< rise plus fall of the eyelid pulse on a hit, seconds
    float eyelidHoldDuration = 0.0f;  ///< time at the peak, seconds
    bool enableIdleEyelidAnim = false;
    float idleEyelidAmplitude = 5.0f;  ///< degrees
    float idleEyelidPeriod = 2.0f;     ///< seconds
    bool enableLookAt = false;         ///< look at `lookAtTarget` when not spinning
    Engine::Ref<Engine::Transform> lookAtTarget;
    bool enableDirectionControl = true;  ///< write "_PupilDirection" (the radius is always written)

    EyePupilOrbit();

    /// Hit reaction: starts a spin unless one runs, and (re)starts the eyelid pulse.
    void TriggerSpin() override;
    /// Eyelid pulse to one peak for every eyelid; nothing when `duration` <= 0.
    void TriggerEyelidPulse(float peakAngle, float duration, float holdDuration);
    /// Eyelid pulse with a peak per eyelid (eyelids past the end use the first; none gives 0).
    void TriggerEyelidPulse(const std::vector<float>& peakAngles, float duration, float holdDuration);
    bool IsSpinning() const { return isSpinning; }
    bool IsEyelidAnimating() const { return isEyelidAnimating; }
    /// Writes the rest direction with the base radius now.
    void ApplyCenterDirection();

    void Update() override;
    void Describe(Engine::Fields& f) override;

private:
    void StepSpin(float dt);
    void StepEyelids(float dt);
    void BeginEyelidPulse(float duration, float holdDuration);
    void SetEyelidPeaks(const std::vector<float>* angles);
    void SetAllEyelids(float angle);

    glm::vec3 RestDirection() const;
    void ApplyDirection(const glm::vec3& direction, float radius);
    void OrbitPupil(float phaseDeg, float radius);
    void ApplyLookAt(const Engine::Transform& target);
    void WriteRenderer(Engine::RendererComponent& renderer, const glm::vec3& direction, float radius);

    const int pupilDirectionId;
    const int pupilRadiusId;
    Engine::MaterialPropertyBlock block;  ///< reused for every write

    bool isSpinning = false;
    float spinElapsed = 0.0f;
    bool needsApplyCenter = true;

    bool isEyelidAnimating = false;
    float eyelidElapsed = 0.0f;
    float eyelidPeakDuration = 0.0f;
    float eyelidHold = 0.0f;
    std::vector<float> eyelidPeakAngles;
    bool needsApplyBaseOpening = true;
};

}  // namespace Game
