/*
 * Drives the local scale of one object through a hold: charge steps write it directly, a looping
 * tween takes over at the threshold, and release starts a single tween back to rest. Tweens and
 * direct writes share that scale, so a hold must begin with the start call, which ends a spring
 * back that would otherwise work against the charge steps.
 */
#include "game/bow/BowScaleAnimator.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/resources/Fields.h"
#include "engine/tween/Tweens.h"

namespace Game {

ENGINE_COMPONENT(BowScaleAnimator);

void BowScaleAnimator::Describe(Engine::Fields& f) {
    f("defaultScale", defaultScale)("targetScale", targetScale)("forwardEase", forwardEase)(
        "returnDuration", returnDuration)("returnEase", returnEase)("vibrationAmplitude", vibrationAmplitude)(
        "vibrationFrequency", vibrationFrequency);
}

void BowScaleAnimator::OnHoldStart() {
    if (!enabled()) return;
    StopAnimations();
    transform()->SetLocalScale(defaultScale);
}

void BowScaleAnimator::SetCharge(float chargeT, float fullChargeThreshold) {
    if (!enabled()) return;
    // While the tremble runs it owns the scale, and a write here would fight it in every step.
    if (IsTrembling()) return;
    if (chargeT >= fullChargeThreshold) {
        // Sets all three axes first, because the tremble moves only x and leaves y and z as they
        // are here.
        transform()->SetLocalScale(targetScale);
        StartTremble();
        return;
    }
    float p = fullChargeThreshold > 0.0f ? std::clamp(chargeT / fullChargeThreshold, 0.0f, 1.0f) : 1.0f;
    // With a threshold of 0.9, a charge of 0.45 gives p = 0.5; OutQuad turns that into 0.75, so an
    // x scale going from 1 to 0.8 stands at 0.85.
    float e = Engine::EasedValue(0.0f, 1.0f, p, forwardEase);
    transform()->SetLocalScale(defaultScale + (targetScale - defaultScale) * e);
}

void BowScaleAnimator::OnHoldRelease() {
    if (!enabled()) return;
    StopAnimations();
    activeTween = Engine::Tweens::Scale(transform(), defaultScale, returnDuration)
                      .SetEase(returnEase)
                      .SetLink(gameObject())
                      .OnKill([this] {
                          // Only the handle of a tween that has ended; a newer spring back stays.
                          if (!activeTween.IsActive()) activeTween.reset();
                      });
}

void BowScaleAnimator::StartTremble() {
    if (vibrationAmplitude <= 0.0f || vibrationFrequency <= 0.0f) return;
    // One cycle has two legs, so each takes half a period: 10 cycles per second give 0.05 s per
    // leg. The test above also keeps this from dividing by zero.
    float half = 0.5f / vibrationFrequency;
    Engine::Transform* bow = transform();
    vibrationTween = Engine::Tweens::CreateSequence()
                         .Append(Engine::Tweens::ScaleX(bow, targetScale.x - vibrationAmplitude, half)
                                     .SetEase(Engine::Ease::InOutSine))
                         .Append(Engine::Tweens::ScaleX(bow, targetScale.x + vibrationAmplitude, half)
                                     .SetEase(Engine::Ease::InOutSine))
                         .SetLoops(-1)
                         .SetLink(gameObject())
                         .OnKill([this] {
                             if (!vibrationTween.IsActive()) vibrationTween.reset();
                         });
}

void BowScaleAnimator::StopAnimations() {
    // Copies: killing runs the OnKill callbacks, which clear the members.
    Engine::Tween spring = activeTween, tremble = vibrationTween;
    spring.Kill();
    tremble.Kill();
    activeTween.reset();
    vibrationTween.reset();
}

// Leaves the scale wherever the tweens had brought it; the next hold start with the animator
// enabled sets it back to rest.
void BowScaleAnimator::OnDisable() { StopAnimations(); }

void BowScaleAnimator::OnDestroy() {
    StopAnimations();
    // Tweens others started on the bow end too, so none outlives the animator on a surviving object.
    Engine::Tweens::Kill(gameObject());
}

}  // namespace Game
