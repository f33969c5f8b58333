/*
 * Runs the flash as a small state machine: Flash records the resting emission and applies the full
 * colour, Update blends back towards the resting value, and OnDisable cuts the fade short. All
 * three write through Apply.
 */
#include "game/ragdoll/BodyPartFlash.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/resources/Fields.h"

namespace Game {

ENGINE_COMPONENT(BodyPartFlash);

namespace {

int EmissionColorId() {
    static const int id = Engine::Shader::PropertyToID("_EmissionColor");
    return id;
}

}  // namespace

void BodyPartFlash::Describe(Engine::Fields& f) { f("color", color)("duration", duration); }

void BodyPartFlash::Flash() {
    auto* renderer = gameObject()->GetComponent<Engine::RendererComponent>();
    if (!renderer) return;
    // Read only when no flash is running; a hit in mid-fade would otherwise store the half-faded
    // flash as the resting colour. An override in the block wins over the material's value, and
    // opaque black stands in when there is neither.
    if (!flashing) {
        Engine::MaterialPropertyBlock block;
        renderer->GetPropertyBlock(block);
        const auto material = renderer->sharedMaterial();
        restColor = block.HasProperty(EmissionColorId()) ? block.GetColor(EmissionColorId())
                    : material                           ? material->GetColor(EmissionColorId())
                                                         : Engine::Color{0.0f, 0.0f, 0.0f, 1.0f};
    }
    flashing = true;
    elapsed = 0.0f;
    Apply(color);
}

void BodyPartFlash::Update() {
    if (!flashing) return;
    elapsed += Engine::Time::unscaledDeltaTime();
    // The floor on the duration avoids dividing by zero. With 0.25 s, half the time gives t = 0.5
    // and a weight of 0.25.
    const float t = std::clamp(elapsed / std::max(duration, 1e-3f), 0.0f, 1.0f);
    // Quadratic fade: bright for a moment, then quickly gone.
    const float w = (1.0f - t) * (1.0f - t);
    Apply(Engine::Color{restColor.r + (color.r - restColor.r) * w, restColor.g + (color.g - restColor.g) * w,
                        restColor.b + (color.b - restColor.b) * w, restColor.a});
    // Cleared after the last Apply, where the weight is 0, so the resting colour has already been
    // written back.
    if (t >= 1.0f) flashing = false;
}

void BodyPartFlash::OnDisable() {
    if (!flashing) return;
    // Puts the resting colour back at once, so an interrupted fade does not leave the part
    // glowing.
    Apply(restColor);
    flashing = false;
}

void BodyPartFlash::Apply(const Engine::Color& emission) {
    auto* renderer = gameObject()->GetComponent<Engine::RendererComponent>();
    if (!renderer) return;
    // The current block is read first so that other overrides on the renderer survive the write.
    Engine::MaterialPropertyBlock block;
    renderer->GetPropertyBlock(block);
    block.SetColor(EmissionColorId(), emission);
    renderer->SetPropertyBlock(block);
}

}  // namespace Game
