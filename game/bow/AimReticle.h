#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/physics/PhysicsTypes.h"

namespace Engine {
class Camera;
class Graphic;
class Material;
class RectTransform;
}  // namespace Engine

namespace Game {

/// Screen-space reticle that marks where the bow points: fixed at the centre of its parent or at
/// the projection of a point `aimDistance` along the aim ray. Optionally tints itself while the
/// aim ray is on a target, shrinks and fades with a hold-to-charge shot's charge, and pulses once
/// when full charge is reached. The bow launcher calls `SetAim` then `ManualUpdate` every frame.
class AimReticle final : public Engine::Component {
public:
    // Settings (serialised; defaults are the values a new component starts with)
    Engine::Ref<Engine::Camera> worldCamera;   ///< projects the aim point to the screen
    Engine::Ref<Engine::Camera> canvasCamera;  ///< camera of the reticle's canvas; none for overlay canvases
    float aimDistance = 10.0f;                 ///< distance of the marked point along the aim ray, world units
    Engine::LayerMask targetLayers = Engine::LayerMask::Of(13);  ///< what counts as a target ("EnemyRagdollPID")
    float targetMaxDistance = 50.0f;               ///< length of the highlight ray, world units
    std::vector<Engine::Ref<Engine::Graphic>> targetTintTargets;  ///< graphics that take the tint
    Engine::Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};            ///< tint off target
    Engine::Color onTargetColor{1.0f, 0.25f, 0.25f, 1.0f};        ///< tint on target
    bool enableChargeScale = true;
    Engine::Ref<Engine::RectTransform> chargeScaleTarget;  ///< scaled by the charge
    float chargeStartScale = 1.0f;                         ///< scale at no charge
    float chargeEndScale = 0.6f;                           ///< scale at full charge
    Engine::AnimationCurve chargeScaleCurve = Engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    bool enableChargeAlpha = true;
    Engine::Ref<Engine::Graphic> chargeAlphaTarget;  ///< alpha follows the charge
    Engine::AnimationCurve chargeAlphaCurve = Engine::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
    Engine::Ref<Engine::RectTransform> fullChargePulseTarget;  ///< scaled by the full-charge pulse
    float fullChargePulseDuration = 0.25f;                     ///< seconds
    Engine::AnimationCurve fullChargePulseCurve = Engine::AnimationCurve::Flat({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}});
    float fullChargePulseScaleMultiplier = 1.3f;
    Engine::Ref<Engine::Graphic> fullChargePulseAlphaTarget;  ///< alpha pulses
    Engine::AnimationCurve fullChargePulseAlphaCurve =
        Engine::AnimationCurve::Flat({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}});
    float fullChargePulseAlphaMultiplier = 1.0f;
    float releaseReturnDuration = 0.15f;  ///< seconds for the charge display to fall from full to none

    /// Name of the material made at run time for the tint.
    static constexpr const char* kTintMaterialName = "AimReticleTint (runtime)";

    /// Off deactivates the reticle at once; on lets the next `SetAim` activate it.
    void SetVisible(bool on);
    void SetCenterFixed(bool on);
    /// Switches the target highlight; the next aim re-applies the tint either way.
    void SetTargetHighlightEnabled(bool on);
    /// Every frame: highlight, then placement at the centre or at the projected aim point.
    void SetAim(const glm::vec3& origin, const glm::vec3& direction);
    /// Every frame after `SetAim`: advances the pulse and the return to rest.
    void ManualUpdate(float dt);
    /// Every physics step of a held charge: shows charge / threshold, pulses at full charge.
    void SetCharge(float chargeT, float fullChargeThreshold);
    /// The held shot was released: the charge display returns to rest.
    void ReleaseCharge();
    /// The charge display at rest at once, without the return or a pulse: a level starts from it,
    /// whatever charge the last one left behind.
    void ResetCharge();

    // Read-only state, for the launchers and diagnostics
    bool IsVisibleRequested() const { return requestedVisible; }
    bool IsCenterFixed() const { return centerFixed; }
    bool IsTargetHighlightEnabled() const { return targetHighlightEnabled; }
    bool OnTargetApplied() const { return onTargetApplied; }
    float DisplayedProgress() const { return displayedProgress; }
    bool IsReturningToRest() const { return returningToRest; }
    bool IsPulsePlaying() const { return pulsePlaying; }
    /// The run-time tint material, or null while none was needed.
    const std::shared_ptr<Engine::Material>& TintMaterial() const { return tintMaterial; }

    void OnDestroy() override;
    void Describe(Engine::Fields& f) override;

private:
    void UpdateTargetHighlight(const glm::vec3& origin, const glm::vec3& direction);
    void ApplyTint(const Engine::Color& color);
    bool EnsureTintMaterial();
    void ApplyChargeVisual(float progress);
    void ApplyPulseVisual(float t);
    void FindRects();
    void SetObjectActive(bool active);

    bool targetHighlightEnabled = false;
    bool onTargetApplied = false;
    bool onTargetInitialized = false;  ///< a tint was applied since the highlight was last switched
    std::shared_ptr<Engine::Material> tintMaterial;
    bool centerFixed = false;
    float displayedProgress = 0.0f;  ///< 0..1
    bool returningToRest = false;
    bool fullChargeReached = false;
    bool pulsePlaying = false;
    float pulseTimer = 0.0f;  ///< seconds
    Engine::Ref<Engine::RectTransform> selfRect;
    Engine::Ref<Engine::RectTransform> parentRect;
    bool requestedVisible = true;
};

}  // namespace Game
