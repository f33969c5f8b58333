#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace Game {

/// Squeezes the bow while a hold-to-charge shot charges, makes it tremble once the charge is
/// full and springs it back on release. The hold launcher calls it; the animations run on the
/// local scale of this component's object and die with it.
class BowScaleAnimator final : public Engine::Component {
public:
    // Settings (serialised; defaults are the values a new component starts with)
    glm::vec3 defaultScale{1.0f, 1.0f, 1.0f};        ///< resting local scale
    glm::vec3 targetScale{0.8f, 1.0f, 1.0f};         ///< local scale at full charge
    Engine::Ease forwardEase = Engine::Ease::OutQuad;  ///< shape of the squeeze over the charge
    float returnDuration = 0.25f;                    ///< seconds of the spring back after release
    Engine::Ease returnEase = Engine::Ease::OutBack;   ///< shape of the spring back
    float vibrationAmplitude = 0.02f;                ///< tremble amplitude on the x scale, scale units
    float vibrationFrequency = 10.0f;                ///< tremble cycles per second

    /// The press: stops any animation and puts the bow at rest at once.
    void OnHoldStart();
    /// Every physics step of a hold: squeezes by the charge, or starts the tremble at full charge.
    void SetCharge(float chargeT, float fullChargeThreshold);
    /// The release: stops the tremble and springs back to `defaultScale`.
    void OnHoldRelease();

    /// The spring back is running.
    bool IsReturning() const { return activeTween.IsActive(); }
    /// The full-charge tremble is running.
    bool IsTrembling() const { return vibrationTween.IsActive(); }

    void OnDisable() override;
    void OnDestroy() override;
    void Describe(Engine::Fields& f) override;

private:
    void StopAnimations();
    void StartTremble();

    Engine::Tween activeTween;     ///< the spring back, or none
    Engine::Tween vibrationTween;  ///< the tremble, or none
};

}  // namespace Game
