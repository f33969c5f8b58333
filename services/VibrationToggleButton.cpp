/*
 * Flips the state and icon on a click and raises a flag that stays up until the owner resets it.
 */
#include "services/VibrationToggleButton.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/resources/Fields.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace Norvik::HyperCasual {

ENGINE_COMPONENT(VibrationToggleButton);

void VibrationToggleButton::Describe(Engine::Fields& f) {
    f("button", button);
    f("icon", icon);
    f("onSprite", onSprite);
    f("offSprite", offSprite);
}

void VibrationToggleButton::ManualStart(bool supported, bool on) {
    if (!supported) {
        // Returns before wiring, so a hidden button gets no listener here and `isOn` keeps its
        // value.
        if (button) button->gameObject()->SetActive(false);
        return;
    }
    isOn = on;
    // A second start must not make one click count twice.
    if (button && !wired) {
        wired = true;
        // The button may outlive this component, so the listener tests the reference before
        // calling into it.
        Engine::Ref<VibrationToggleButton> self(this);
        button->onClick.AddListener([self] {
            if (self) self->OnClick();
        });
    }
    UpdateIcon();
}

void VibrationToggleButton::OnClick() {
    clicked = true;
    isOn = !isOn;
    UpdateIcon();
}

void VibrationToggleButton::UpdateIcon() {
    if (icon) icon->sprite = isOn ? onSprite : offSprite;
}

}  // namespace Norvik::HyperCasual
