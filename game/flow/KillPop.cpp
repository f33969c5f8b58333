/*
 * Animates one word from a single clock, `elapsed`. Show sets the text and the starting point and
 * rewinds the clock; Update advances it and destroys the object once the lifetime is over. Apply
 * derives position, scale and alpha afresh from the clock and the stored start values, so nothing
 * accumulates from frame to frame.
 */
#include "game/flow/KillPop.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/resources/Fields.h"
#include "engine/tween/Ease.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Game {

ENGINE_COMPONENT(KillPop);

void KillPop::Describe(Engine::Fields& f) {
    f("label", label)("shadow", shadow)("lifetime", lifetime)("rise", rise)("popScale", popScale)(
        "popDuration", popDuration)("fadeStart", fadeStart);
}

void KillPop::Show(const std::string& word, const glm::vec2& anchoredPosition) {
    if (!label) label = gameObject()->GetComponent<Engine::Text>();
    if (label) label->text = word;
    if (shadow) shadow->text = word;
    // Apply overwrites the colours' alpha with the faded value. Reading them only on the first
    // showing keeps a repeated Show during the fade from taking a faded alpha as the full one.
    if (!shown) {
        labelAlpha = label ? label->color.a : 1.0f;
        shadowAlpha = shadow ? shadow->color.a : 1.0f;
    }
    start = anchoredPosition;
    elapsed = 0.0f;
    shown = true;
    Apply();
}

const std::string& KillPop::Word() const {
    static const std::string none;
    return label ? label->text : none;
}

void KillPop::Update() {
    if (!shown) return;
    elapsed += Engine::Time::unscaledDeltaTime();
    if (elapsed >= lifetime) {
        shown = false;
        Engine::Destroy(gameObject());
        return;
    }
    Apply();
}

void KillPop::Apply() {
    const float t = std::clamp(elapsed / std::max(lifetime, 1e-3f), 0.0f, 1.0f);
    if (auto* rect = gameObject()->GetComponent<Engine::RectTransform>())
        rect->anchoredPosition = start + glm::vec2(0.0f, rise * Engine::EaseEvaluate(Engine::Ease::OutCubic, t));
    const float settle = Engine::EaseEvaluate(Engine::Ease::OutBack, elapsed / std::max(popDuration, 1e-3f));
    transform()->SetLocalScale(glm::vec3(Engine::Blend(popScale, 1.0f, settle)));
    // With the defaults the fade starts at 0.55 of the life; at t = 0.775 the alpha is 1 - 0.225 /
    // 0.45 = 0.5.
    alpha = t <= fadeStart ? 1.0f : 1.0f - (t - fadeStart) / std::max(1.0f - fadeStart, 1e-3f);
    if (label) label->color.a = labelAlpha * alpha;
    if (shadow) shadow->color.a = shadowAlpha * alpha;
}

}  // namespace Game
