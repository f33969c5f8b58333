/*
 * Latches a pointer press for an owner that polls: `OnPointerDown` sets a flag while the button is
 * interactable, and `PopClicked` returns and clears it, so several presses between two polls count
 * as one.
 */
#include "services/DownButton.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/resources/Fields.h"
#include "engine/ui/Graphic.h"

namespace Norvik::HyperCasual {

ENGINE_COMPONENT(DownButton);

void DownButton::Describe(Engine::Fields& f) {
    f("graphic", graphic);
    f("interactable", interactable);
}

void DownButton::Show() { gameObject()->SetActive(true); }

void DownButton::Hide() { gameObject()->SetActive(false); }

bool DownButton::Visible() const { return gameObject()->activeSelf(); }

// A press latched before the button is switched off stays pending until the next `PopClicked`.
void DownButton::SetInteractable(bool value) {
    interactable = value;
    if (graphic) graphic->color = value ? Engine::Color::White() : Engine::Color{0.5f, 0.5f, 0.5f, 1.0f};
}

bool DownButton::PopClicked() {
    bool was = clicked;
    clicked = false;
    return was;
}

void DownButton::OnPointerDown(Engine::PointerEventData&) {
    if (interactable) clicked = true;
}

}  // namespace Norvik::HyperCasual
