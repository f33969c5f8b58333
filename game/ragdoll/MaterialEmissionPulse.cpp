/*
 * Advances a phase in unscaled time and writes the colour it stands for to the renderer's own
 * material instance. Enabling finds the renderer, takes the instance and starts at the trough;
 * each update moves the phase, and Apply turns it into a colour; disabling puts the trough colour
 * back. Without a renderer or an instance, Apply writes nothing.
 */
#include "game/ragdoll/MaterialEmissionPulse.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/resources/Fields.h"

namespace Game {

ENGINE_COMPONENT(MaterialEmissionPulse);

namespace {

int EmissionColorId() {
    static const int id = Engine::Shader::PropertyToID("_EmissionColor");
    return id;
}

constexpr float kTrough = -glm::half_pi<float>();
constexpr float kWrap = 3.0f * glm::half_pi<float>();

}  // namespace

void MaterialEmissionPulse::Describe(Engine::Fields& f) {
    f("targetRenderer", targetRenderer)("colorA", colorA)("colorB", colorB)("period", period);
}

void MaterialEmissionPulse::OnEnable() {
    if (!targetRenderer) targetRenderer = gameObject()->GetComponent<Engine::RendererComponent>();
    if (!targetRenderer) {
        Engine::Log::Warning(gameObject(), "[MaterialEmissionPulse] Renderer が見つかりません。");
        return;
    }
    // Skipped while the earlier owner is still held, so enabling again reuses the same instance.
    if (!instanceOwner) {
        materialInstance = targetRenderer->material();
        if (materialInstance) {
            instanceOwner = targetRenderer;
            materialInstance->EnableKeyword("_EMISSION");
        }
    }
    phase = kTrough;
    Apply();
}

void MaterialEmissionPulse::Update() {
    if (!targetRenderer) return;
    // With a period of 1 s, a 0.25 s frame adds a quarter turn: from the trough to phase 0, where
    // Apply blends the two colours half and half. The floor of 0.01 keeps a zero period from
    // dividing by zero and a negative one from running backwards.
    phase += Engine::Time::unscaledDeltaTime() * glm::two_pi<float>() / std::max(period, 0.01f);
    // Long frames with a short period may cover several cycles; fold them all back.
    while (phase >= kWrap) phase -= glm::two_pi<float>();
    Apply();
}

void MaterialEmissionPulse::OnDisable() {
    phase = kTrough;
    Apply();
}

void MaterialEmissionPulse::OnDestroy() {
    // The instance is the renderer's own and goes with it; drop the handle so nothing outlives it.
    materialInstance = nullptr;
    instanceOwner.reset();
}

void MaterialEmissionPulse::Apply() {
    if (!instanceOwner || !materialInstance) return;
    const float x = std::clamp(std::sin(phase) * 0.5f + 0.5f, 0.0f, 1.0f);
    const Engine::Color color{colorA.r + (colorB.r - colorA.r) * x, colorA.g + (colorB.g - colorA.g) * x,
                              colorA.b + (colorB.b - colorA.b) * x, colorA.a + (colorB.a - colorA.a) * x};
    materialInstance->SetColor(EmissionColorId(), color);
}

}  // namespace Game
