#include "engine/ui/Selectable.h"

#include "engine/resources/Fields.h"
#include "engine/ui/CanvasGroup.h"

namespace Engine {

void ColorBlock::Describe(Fields& f) {
    f("normalColor", normalColor)("pressedColor", pressedColor)("disabledColor", disabledColor)("colorMultiplier",
                                                                                               colorMultiplier);
}

bool Selectable::IsInteractable() const { return interactable && CanvasGroupState::At(gameObject()).interactable; }

void Selectable::SetInteractable(bool value) {
    interactable = value;
    if (!value) pressed = false;
    RefreshTint();
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pressed = true;
    RefreshTint();
}

void Selectable::OnPointerUp(PointerEventData&) {
    pressed = false;
    RefreshTint();
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() { RefreshTint(); }

void Selectable::OnDisable() {
    pressed = false;
    if (targetGraphic) targetGraphic->tintColor = Color::White();
}

void Selectable::RefreshTint() {
    if (!targetGraphic) return;
    Color state = !IsInteractable() ? colors.disabledColor : pressed ? colors.pressedColor : colors.normalColor;
    targetGraphic->tintColor = state * colors.colorMultiplier;
}

void Selectable::Describe(Fields& f) {
    f("interactable", interactable)("targetGraphic", targetGraphic)("colors", colors);
}

}  // namespace Engine
