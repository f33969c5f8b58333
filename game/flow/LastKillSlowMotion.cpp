/*
 * Drives the global time scale and a camera offset from one real-time clock. Play measures the
 * full lean and starts the clock, then Update samples TimeScaleAt and LeanAt at the same moment
 * and applies both. Every way out passes through Finish, which removes the lean and sets the time
 * scale to 1, not to the value it had before Play. While playing, the time scale is rewritten at
 * each Update.
 */
#include "game/flow/LastKillSlowMotion.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/resources/Fields.h"
#include "engine/tween/Ease.h"

namespace Game {

ENGINE_COMPONENT(LastKillSlowMotion);

void LastKillSlowMotion::Describe(Engine::Fields& f) {
    f("slowTimeScale", slowTimeScale)("easeInDuration", easeInDuration)("holdDuration", holdDuration)(
        "easeOutDuration", easeOutDuration)("cameraLean", cameraLean)("maxCameraLean", maxCameraLean)(
        "cameraTransform", cameraTransform);
}

float LastKillSlowMotion::TimeScaleAt(float t) const {
    if (t <= 0.0f || t >= Duration()) return 1.0f;
    if (t < easeInDuration) return Engine::Blend(1.0f, slowTimeScale, Engine::EaseEvaluate(Engine::Ease::OutQuad, t / easeInDuration));
    t -= easeInDuration;
    if (t < holdDuration) return slowTimeScale;
    t -= holdDuration;
    // With the defaults, t = 0.8 leaves 0.2 of the 0.4 second ease-out, its midpoint, so the scale
    // is halfway from 0.25 to 1, or 0.625.
    return Engine::Blend(slowTimeScale, 1.0f, Engine::EaseEvaluate(Engine::Ease::InOutSine, t / std::max(easeOutDuration, 1e-4f)));
}

float LastKillSlowMotion::LeanAt(float t) const {
    // The camera leans in while the clock slows and drifts back as it speeds up again.
    if (t <= 0.0f || t >= Duration()) return 0.0f;
    // The lean spreads over ease-in and hold together, 0.6 seconds by default, so the camera still
    // moves after the clock has reached its slowest.
    if (t < easeInDuration + holdDuration)
        return Engine::EaseEvaluate(Engine::Ease::OutCubic, t / std::max(easeInDuration + holdDuration, 1e-4f));
    return 1.0f - Engine::EaseEvaluate(Engine::Ease::InOutSine, (t - easeInDuration - holdDuration) / std::max(easeOutDuration, 1e-4f));
}

void LastKillSlowMotion::Play(Engine::Transform* enemy) {
    // Finishing first takes the old lean out of the camera, so the new one is measured from the
    // unleaned position.
    if (playing) Finish();
    if (!cameraTransform)
        if (Engine::Camera* camera = Engine::Camera::main()) cameraTransform = camera->transform();
    leanAtFull = glm::vec3(0.0f);
    if (enemy && cameraTransform) {
        const glm::vec3 towards = enemy->position() - cameraTransform->position();
        const float distance = glm::length(towards);
        // With the defaults an enemy 5 units away gives a lean of 0.6, and one 10 units away gives
        // 1.2, capped to 0.8. An enemy at the camera's own position has no direction and gives
        // none.
        if (distance > 1e-3f) leanAtFull = towards / distance * std::min(distance * cameraLean, maxCameraLean);
    }
    playing = true;
    elapsed = 0.0f;
    Engine::Time::SetTimeScale(TimeScaleAt(elapsed));
}

void LastKillSlowMotion::Update() {
    if (!playing) return;
    elapsed += Engine::Time::unscaledDeltaTime();
    if (elapsed >= Duration()) {
        Finish();
        return;
    }
    Engine::Time::SetTimeScale(TimeScaleAt(elapsed));
    ApplyLean(LeanAt(elapsed));
}

// Update no longer advances a disabled component, so stopping here keeps the game from staying
// slowed and the camera from staying offset.
void LastKillSlowMotion::OnDisable() {
    if (playing) Finish();
}

void LastKillSlowMotion::ApplyLean(float weight) {
    if (!cameraTransform) return;
    const glm::vec3 lean = leanAtFull * weight;
    // Moved by the change only, so a camera shake running at the same time keeps its own offset.
    cameraTransform->SetPosition(cameraTransform->position() + lean - appliedLean);
    appliedLean = lean;
}

void LastKillSlowMotion::Finish() {
    ApplyLean(0.0f);
    Engine::Time::SetTimeScale(1.0f);
    playing = false;
    elapsed = 0.0f;
}

}  // namespace Game
