/*
 * Places a reticle on the canvas where the aim direction points, tints it when a ray meets a
 * target layer, and shows the bow's charge as scale and alpha. SetAim handles position and tint,
 * while SetCharge, ReleaseCharge and ResetCharge set the charge state. Those calls only start or
 * stop the timed parts, the full-charge pulse and the return to rest; ManualUpdate advances both,
 * so they stand still unless it is called with the elapsed time.
 */
#include "game/bow/AimReticle.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/physics/LayerFields.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/resources/Fields.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace Game {

ENGINE_COMPONENT(AimReticle);

namespace {

/// The tint colour input of the default UI shader.
int TintColorId() {
    static const int id = Engine::Shader::PropertyToID("_Color");
    return id;
}

// With a duration of 0, any step of at least 0.0001 completes the animation in one update.
constexpr float kMinDuration = 0.0001f;  ///< keeps zero durations from dividing by zero
constexpr float kRestEpsilon = 1e-5f;    ///< displayed progress this close to 0 is at rest

void SetUniformScale(Engine::RectTransform* target, float scale) { target->transform()->SetLocalScale(glm::vec3(scale)); }

void SetAlpha(Engine::Graphic* target, float alpha) { target->color = target->color.WithAlpha(alpha); }

}  // namespace

void AimReticle::Describe(Engine::Fields& f) {
    f("worldCamera", worldCamera)("canvasCamera", canvasCamera)("aimDistance", aimDistance)(
        "targetLayers", targetLayers)("targetMaxDistance", targetMaxDistance)("targetTintTargets", targetTintTargets)(
        "normalColor", normalColor)("onTargetColor", onTargetColor)("enableChargeScale", enableChargeScale)(
        "chargeScaleTarget", chargeScaleTarget)("chargeStartScale", chargeStartScale)("chargeEndScale", chargeEndScale)(
        "chargeScaleCurve", chargeScaleCurve)("enableChargeAlpha", enableChargeAlpha)(
        "chargeAlphaTarget", chargeAlphaTarget)("chargeAlphaCurve", chargeAlphaCurve)(
        "fullChargePulseTarget", fullChargePulseTarget)("fullChargePulseDuration", fullChargePulseDuration)(
        "fullChargePulseCurve", fullChargePulseCurve)("fullChargePulseScaleMultiplier", fullChargePulseScaleMultiplier)(
        "fullChargePulseAlphaTarget", fullChargePulseAlphaTarget)("fullChargePulseAlphaCurve", fullChargePulseAlphaCurve)(
        "fullChargePulseAlphaMultiplier", fullChargePulseAlphaMultiplier)("releaseReturnDuration", releaseReturnDuration);
}

// Hiding acts at once, but showing only records the request: SetAim activates the object once it
// can place it, so the reticle does not appear at an old position.
void AimReticle::SetVisible(bool on) {
    requestedVisible = on;
    if (!on) SetObjectActive(false);
}

void AimReticle::SetCenterFixed(bool on) { centerFixed = on; }

void AimReticle::SetTargetHighlightEnabled(bool on) {
    targetHighlightEnabled = on;
    // Forces the next highlight check to apply its tint even if the on-target result has not
    // changed. Switching the highlight off leaves the present tint in place.
    onTargetInitialized = false;
}

void AimReticle::SetAim(const glm::vec3& origin, const glm::vec3& direction) {
    if (!requestedVisible) return;
    if (targetHighlightEnabled) UpdateTargetHighlight(origin, direction);
    FindRects();

    if (centerFixed) {
        SetObjectActive(true);
        if (selfRect) selfRect->anchoredPosition = {0.0f, 0.0f};
        return;
    }

    // Without a camera or parent rect, both the active state and the position stay as they were.
    if (!worldCamera || !parentRect) return;
    glm::vec3 screen = worldCamera->WorldToScreenPoint(origin + direction * aimDistance);
    if (screen.z <= 0.0f) {
        SetObjectActive(false);  // behind the camera: the projection would mirror onto the screen
        return;
    }
    SetObjectActive(true);
    glm::vec2 local;
    if (selfRect && Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
                        parentRect.get(), {screen.x, screen.y}, canvasCamera.get(), local))
        selfRect->anchoredPosition = local;
}

void AimReticle::ManualUpdate(float dt) {
    if (pulsePlaying) {
        pulseTimer += dt;
        // The unclamped value decides when the pulse ends, while the visual gets the clamped one,
        // so the last update draws exactly the curve's end.
        float t = pulseTimer / std::max(fullChargePulseDuration, kMinDuration);
        ApplyPulseVisual(std::clamp(t, 0.0f, 1.0f));
        if (t >= 1.0f) pulsePlaying = false;
    }
    if (returningToRest) {
        // The rate covers the full range from 1 to 0 in releaseReturnDuration, so a partial charge
        // returns sooner: from 0.5 with a duration of 0.2, the rate is 5 per second and the return
        // takes 0.1 seconds.
        float rate = 1.0f / std::max(releaseReturnDuration, kMinDuration);
        displayedProgress = Engine::Math::MoveTowards(displayedProgress, 0.0f, dt * rate);
        // Per-frame steps summed in floats can fall a hair short of the start value; without the
        // snap, a return that should end on a frame would take one more.
        if (displayedProgress <= kRestEpsilon) displayedProgress = 0.0f;
        ApplyChargeVisual(displayedProgress);
        if (displayedProgress <= 0.0f) returningToRest = false;
    }
}

void AimReticle::SetCharge(float chargeT, float fullChargeThreshold) {
    // Progress is relative to the threshold: a charge of 0.4 with a threshold of 0.8 gives 0.5,
    // and anything from 0.8 up gives 1. A threshold of 0 or less counts as fully charged at once.
    float progress = fullChargeThreshold > 0.0f ? std::clamp(chargeT / fullChargeThreshold, 0.0f, 1.0f) : 1.0f;
    returningToRest = false;
    displayedProgress = progress;
    ApplyChargeVisual(progress);

    if (progress >= 1.0f) {
        // The flag makes the pulse start once per full charge, although SetCharge may be called
        // repeatedly while the string is held.
        if (!fullChargeReached) {
            fullChargeReached = true;
            if (fullChargePulseTarget || fullChargePulseAlphaTarget) {
                pulsePlaying = true;
                pulseTimer = 0.0f;
            }
        }
    } else {
        // Dropping below full arms the next pulse but does not cut short one that is playing.
        fullChargeReached = false;
    }
}

void AimReticle::ReleaseCharge() {
    fullChargeReached = false;
    if (pulsePlaying) {
        pulsePlaying = false;
        // Jumps to the end of the curves so that an interrupted pulse does not leave its targets
        // at a halfway scale or alpha.
        ApplyPulseVisual(1.0f);
    }
    if (releaseReturnDuration <= 0.0f) {
        displayedProgress = 0.0f;
        returningToRest = false;
        ApplyChargeVisual(0.0f);
    } else {
        // The return starts from displayedProgress, the value last shown, so the reticle does not
        // jump on release. A new SetCharge cancels it.
        returningToRest = true;
    }
}

// Returns to rest immediately, whatever releaseReturnDuration says, and drops a return already
// under way.
void AimReticle::ResetCharge() {
    fullChargeReached = false;
    if (pulsePlaying) {
        pulsePlaying = false;
        ApplyPulseVisual(1.0f);
    }
    returningToRest = false;
    displayedProgress = 0.0f;
    ApplyChargeVisual(0.0f);
}

void AimReticle::OnDestroy() {
    if (!tintMaterial) return;
    // Only graphics that still use the tint material are cleared; a material assigned to them
    // since then is kept.
    for (auto& target : targetTintTargets)
        if (target && target->material == tintMaterial) target->material.reset();
    tintMaterial.reset();
}

void AimReticle::UpdateTargetHighlight(const glm::vec3& origin, const glm::vec3& direction) {
    Engine::RaycastHit hit;
    bool onTarget = Engine::Physics::Raycast(origin, direction, hit, targetMaxDistance, targetLayers,
                                             Engine::QueryTriggerInteraction::Ignore);
    // The material is written only when the result changes or no tint has been applied since the
    // last reset.
    if (onTarget == onTargetApplied && onTargetInitialized) return;
    ApplyTint(onTarget ? onTargetColor : normalColor);
    onTargetApplied = onTarget;
    onTargetInitialized = true;
}

void AimReticle::ApplyTint(const Engine::Color& color) {
    if (!EnsureTintMaterial()) return;
    // The alpha of the configured colours is ignored, which leaves fading to the graphics' own
    // colour, where SetAlpha writes it.
    tintMaterial->SetColor(TintColorId(), {color.r, color.g, color.b, 1.0f});
}

bool AimReticle::EnsureTintMaterial() {
    // All targets share this one material, so a single colour write retints them together. It is
    // created on first use and assigned only then.
    if (tintMaterial) return true;
    if (targetTintTargets.empty()) return false;
    auto shader = Engine::Shader::Find("UI/Default");
    if (!shader) return false;
    tintMaterial = std::make_shared<Engine::Material>(shader);
    tintMaterial->name = kTintMaterialName;
    for (auto& target : targetTintTargets)
        if (target) target->material = tintMaterial;
    return true;
}

void AimReticle::ApplyChargeVisual(float progress) {
    if (chargeScaleTarget) {
        float scale = chargeStartScale;
        // The curve blends between the two scales: from 1.5 to 1.0, a curve value of 0.5 gives
        // 1.25. It is not clamped, so a curve may overshoot either end. With charge scaling off,
        // the start scale is held.
        if (enableChargeScale) scale += (chargeEndScale - chargeStartScale) * chargeScaleCurve.Evaluate(progress);
        SetUniformScale(chargeScaleTarget.get(), scale);
    }
    if (chargeAlphaTarget)
        SetAlpha(chargeAlphaTarget.get(),
                 enableChargeAlpha ? std::clamp(chargeAlphaCurve.Evaluate(progress), 0.0f, 1.0f) : 1.0f);
}

void AimReticle::ApplyPulseVisual(float t) {
    // The pulse writes absolute values, so if it shares a target with the charge visual, whichever
    // is applied last wins.
    if (fullChargePulseTarget)
        SetUniformScale(fullChargePulseTarget.get(), fullChargePulseCurve.Evaluate(t) * fullChargePulseScaleMultiplier);
    if (fullChargePulseAlphaTarget)
        SetAlpha(fullChargePulseAlphaTarget.get(),
                 std::clamp(fullChargePulseAlphaCurve.Evaluate(t) * fullChargePulseAlphaMultiplier, 0.0f, 1.0f));
}

void AimReticle::FindRects() {
    // Each rect is looked up until found and then kept. An object without a parent rect can only
    // be placed in the centre-fixed mode.
    if (!selfRect) selfRect = Engine::Ref<Engine::RectTransform>(GetComponent<Engine::RectTransform>());
    if (!parentRect && transform()->parent())
        parentRect = Engine::Ref<Engine::RectTransform>(transform()->parent()->GetComponent<Engine::RectTransform>());
}

void AimReticle::SetObjectActive(bool active) {
    if (gameObject()->activeSelf() != active) gameObject()->SetActive(active);
}

}  // namespace Game
