#pragma once

#include "engine/core/AnimationCurve.h"
#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/MaterialPropertyBlock.h"

namespace Engine {
class ParticleSystem;
class RendererComponent;
}  // namespace Engine

namespace Game {

/// Companion of an arrow that makes the nocked arrow glow harder as the bow is drawn: the charge
/// drives the emission colour, outline colour and outline width of its material through the
/// renderer's override block; a charge effect runs while the draw is past the full-charge
/// threshold, and the charged-shot effects run during a charged flight.
class ArrowChargeEmission final : public Engine::Component {
public:
    // Settings (serialised; defaults are the values a new component starts with)
    Engine::Ref<Engine::RendererComponent> targetRenderer;  ///< nothing happens without it
    int materialIndex = -1;                                 ///< slot to drive; below 0 the whole renderer
    bool driveEmission = true;                              ///< drive "_EmissionColor"
    Engine::Color lowChargeColor{0.03f, 0.47f, 2.12f, 1.0f};   ///< HDR emission at curve value 0
    Engine::Color fullChargeColor{0.12f, 1.89f, 8.47f, 1.0f};  ///< HDR emission at curve value 1
    Engine::AnimationCurve emissionCurve = Engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    /// Factor on the emission blend, not clamped: above 1 the colour overshoots `fullChargeColor`.
    float emissionResponseScale = 1.0f;
    bool driveOutline = false;                              ///< drive "_OutlineColor"
    Engine::Color lowOutlineColor{0.0f, 0.4f, 1.0f, 1.0f};
    Engine::Color fullOutlineColor{0.0f, 1.6f, 4.0f, 1.0f};  ///< HDR
    Engine::AnimationCurve outlineCurve = Engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    bool outlineSingleStage = false;                        ///< use `outlineCurveSingleStage` instead
    /// Alternative outline curve that flashes only when full charge is reached.
    Engine::AnimationCurve outlineCurveSingleStage = Engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    float outlineResponseScale = 1.0f;                      ///< factor on the outline blend (colour and width)
    bool driveOutlineWidth = false;                         ///< drive "_OutlineWidth"
    float lowOutlineWidth = 0.75f;                          ///< object-space units
    float fullOutlineWidth = 2.0f;                          ///< object-space units
    Engine::Ref<Engine::ParticleSystem> chargeFx;           ///< runs while the charge is at the threshold or above
    Engine::Ref<Engine::ParticleSystem> chargedShotFx;      ///< runs from a charged launch until the arrow sticks
    Engine::Ref<Engine::ParticleSystem> chargedShotFx2;     ///< a second such effect (a trail and a burst, say)

    /// The draw's charge, every frame while the arrow is nocked; clamped to 0..1.
    void SetCharge(float chargeT, float fullChargeThreshold);
    void Clear() { SetCharge(0.0f, 1.0f); }
    /// At launch: whether the shot is charged.
    void SetChargedShotFxActive(bool on);
    /// The arrow stuck: every effect still emitting stops (its particles live out).
    void StopChargeFx();

    void Describe(Engine::Fields& f) override;

    static int EmissionColorId();
    static int OutlineColorId();
    static int OutlineWidthId();

private:
    void ApplyColors(float t);

    Engine::MaterialPropertyBlock mpb;  ///< reused for every write
};

}  // namespace Game
