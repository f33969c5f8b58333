/*
 * Keeps the switch's logical state apart from its drawn position. A press only flips `isOn`;
 * `ManualUpdate` then moves the position towards that end and redraws, so the owner must keep
 * calling it for the slide to show.
 */
#include "services/ToggleButton.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/resources/Fields.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace Norvik::HyperCasual {

ENGINE_COMPONENT(ToggleButton);

void ToggleButton::Describe(Engine::Fields& f) {
    f("baseImage", baseImage);
    f("innerImage", innerImage);
    f("offBaseColor", offBaseColor);
    f("onBaseColor", onBaseColor);
    f("moveWidth", moveWidth);
    f("moveDuration", moveDuration);
}

void ToggleButton::ManualStart(bool initiallyOn) {
    isOn = initiallyOn;
    normalizedPosition = initiallyOn ? 1.0f : 0.0f;
    Apply();
}

void ToggleButton::ManualUpdate(float deltaTime) {
    // A zero duration snaps to the end instead of dividing by zero.
    float step = moveDuration > 0.0f ? deltaTime / moveDuration : 1.0f;
    float previous = normalizedPosition;
    // With a duration of 0.25, a frame of 0.05 seconds moves the knob by 0.2, about five frames
    // for a full slide. A press midway reverses from the current position.
    normalizedPosition = std::clamp(normalizedPosition + (isOn ? step : -step), 0.0f, 1.0f);
    if (normalizedPosition != previous) Apply();
}

void ToggleButton::Hide() { gameObject()->SetActive(false); }

bool ToggleButton::Visible() const { return gameObject()->activeSelf(); }

void ToggleButton::OnPointerDown(Engine::PointerEventData&) { isOn = !isOn; }

void ToggleButton::Apply() {
    if (innerImage) {
        if (auto* rect = innerImage->rectTransform())
            rect->anchoredPosition = {moveWidth * normalizedPosition, rect->anchoredPosition.y};
    }
    // Linear blend from off to on; the default colours at 0.5 give (0.25, 0.75, 0.25, 1).
    if (baseImage) baseImage->color = offBaseColor + (onBaseColor + offBaseColor * -1.0f) * normalizedPosition;
}

}  // namespace Norvik::HyperCasual
