#pragma once

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Ref.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/tween/Tween.h"

namespace Engine {
class ParticleSystem;
class RendererComponent;
class Transform;
}  // namespace Engine

namespace Game {

/// What an arrow shows: the renderer's alpha (through a reused override block, so the
/// template's material stays shared), the flight trail, and the draw-scale animation of a nocked
/// arrow. Owned by its arrow.
class ArrowView {
public:
    ArrowView(Engine::Transform* transform, Engine::RendererComponent* renderer, Engine::ParticleSystem* trail,
              bool useTrail, float drawScaleDuration, const glm::vec3& drawScaleTarget);

    void SetAlpha(float alpha);
    void PlayTrail();
    /// Stops emitting; emitted particles live out their time.
    void StopTrail();
    /// Stops emitting and clears every particle, child effects included.
    void StopAndClearTrail();
    void SetDrawScaleFull();
    void ResetDrawScale();
    /// Grows the arrow from nothing to `drawScaleTarget` over `drawScaleDuration` (OutQuad,
    /// unscaled time).
    void PlayDrawScale();
    void KillDrawScale();

    Engine::Color BaseColor() const { return baseColor; }
    bool IsDrawScalePlaying() const { return drawScaleTween.IsActive(); }

    static int BaseColorId();

private:
    Engine::Ref<Engine::Transform> transform;
    Engine::Ref<Engine::RendererComponent> renderer;
    Engine::Ref<Engine::ParticleSystem> trail;
    bool useTrail = true;
    float drawScaleDuration = 0.5f;
    glm::vec3 drawScaleTarget{0.75f};
    Engine::MaterialPropertyBlock mpb;
    Engine::Color baseColor{1.0f, 1.0f, 1.0f, 1.0f};
    Engine::Tween drawScaleTween;
};

}  // namespace Game
