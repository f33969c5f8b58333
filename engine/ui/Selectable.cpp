/*
 * Turns presses and interactability into a tint on the target graphic. Pointer events,
 * SetInteractable and enabling end in RefreshTint, which works the colour out afresh from the
 * current state, so no caller needs the previous one. Disabling instead drops the press and puts
 * white back.
 */
#include "engine/ui/Selectable.h"

#include "engine/resources/Fields.h"
#include "engine/ui/CanvasGroup.h"

namespace Engine {

void ColorBlock::Describe(Fields& f) {
    f("normalColor", normalColor)("pressedColor", pressedColor)("disabledColor", disabledColor)("colorMultiplier",
                                                                                               colorMultiplier);
}

namespace {
std::function<void(Selectable&)>& ClickFeedback() {
    // Built on first use, so it can be set at any point of start-up.
    static std::function<void(Selectable&)> feedback;
    return feedback;
}
}  // namespace

void Selectable::SetClickFeedback(std::function<void(Selectable&)> feedback) { ClickFeedback() = std::move(feedback); }

void Selectable::NotifyClicked() {
    // A copy: the feedback may replace itself.
    if (auto feedback = ClickFeedback()) feedback(*this);
}

bool Selectable::IsInteractable() const { return interactable && CanvasGroupState::At(gameObject()).interactable; }

void Selectable::SetInteractable(bool value) {
    interactable = value;
    // Without this, a widget switched off while held would look pressed when switched on again.
    if (!value) pressed = false;
    RefreshTint();
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pressed = true;
    RefreshTint();
}

void Selectable::OnPointerUp(PointerEventData&) {
    // No interactable check here: a press has to end even if the widget was blocked meanwhile.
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
    // Disabled wins over pressed.
    Color state = !IsInteractable() ? colors.disabledColor : pressed ? colors.pressedColor : colors.normalColor;
    targetGraphic->tintColor = state * colors.colorMultiplier;
}

void Selectable::Describe(Fields& f) {
    f("interactable", interactable)("targetGraphic", targetGraphic)("colors", colors);
}

}  // namespace Engine
