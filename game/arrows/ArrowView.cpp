/*
 * Drives three separate parts of an arrow's look: alpha goes through the renderer's property
 * block, the trail through its particle system, and the draw scale through a single tween handle.
 * The base colour is read once at construction, and SetAlpha later combines it with the new alpha.
 * Every method that sets the scale kills the running tween first, so two writers never compete for
 * the transform.
 */
#include "game/arrows/ArrowView.h"

#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Shader.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tweens.h"

namespace Game {

int ArrowView::BaseColorId() {
    static const int id = Engine::Shader::PropertyToID("_BaseColor");
    return id;
}

ArrowView::ArrowView(Engine::Transform* transform, Engine::RendererComponent* renderer, Engine::ParticleSystem* trail,
                     bool useTrail, float drawScaleDuration, const glm::vec3& drawScaleTarget)
    : transform(transform),
      renderer(renderer),
      trail(trail),
      useTrail(useTrail),
      drawScaleDuration(drawScaleDuration),
      drawScaleTarget(drawScaleTarget) {
    // Without a renderer, or a material that has the property, the opaque white default stays.
    if (renderer)
        if (std::shared_ptr<const Engine::Material> material = renderer->sharedMaterial();
            material && material->HasProperty(BaseColorId()))
            baseColor = material->GetColor(BaseColorId());
    StopAndClearTrail();
}

void ArrowView::SetAlpha(float alpha) {
    if (!renderer) return;
    // The block is fetched, changed and written back, so overrides already on the renderer are
    // carried along.
    renderer->GetPropertyBlock(mpb);
    mpb.SetColor(BaseColorId(), Engine::Color{baseColor.r, baseColor.g, baseColor.b, alpha});
    renderer->SetPropertyBlock(mpb);
}

void ArrowView::PlayTrail() {
    if (useTrail && trail) trail->Play();
}

void ArrowView::StopTrail() {
    if (trail) trail->Stop(true, Engine::ParticleSystemStopBehavior::StopEmitting);
}

void ArrowView::StopAndClearTrail() {
    if (trail) trail->Stop(true, Engine::ParticleSystemStopBehavior::StopEmittingAndClear);
}

void ArrowView::SetDrawScaleFull() {
    KillDrawScale();
    if (transform) transform->SetLocalScale(drawScaleTarget);
}

void ArrowView::ResetDrawScale() {
    KillDrawScale();
    if (transform) transform->SetLocalScale(glm::vec3(0.0f));
}

void ArrowView::PlayDrawScale() {
    KillDrawScale();
    if (!transform) return;
    // The tween is given only its end value, so the zero start must be set before it is created.
    transform->SetLocalScale(glm::vec3(0.0f));
    drawScaleTween = Engine::Tweens::Scale(transform.get(), drawScaleTarget, drawScaleDuration)
                         .SetEase(Engine::Ease::OutQuad)
                         .SetUpdate(true);
}

void ArrowView::KillDrawScale() {
    drawScaleTween.Kill(false);
    drawScaleTween.reset();
}

}  // namespace Game
