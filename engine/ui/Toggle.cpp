/*
 * Flips an on/off value on clicks; both setters go through SetIsOnWithoutNotify, so the graphic is
 * up to date before listeners run.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/resources/Fields.h"

namespace Engine {

ENGINE_COMPONENT(Toggle);

void Toggle::SetIsOn(bool value) {
    if (isOn == value) return;
    SetIsOnWithoutNotify(value);
    onValueChanged.Invoke(isOn);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    isOn = value;
    ShowGraphic();
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    NotifyClicked();
    SetIsOn(!isOn);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    // `isOn` may have been set directly or through Describe, neither of which updates the graphic.
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    if (graphic) graphic->SetEnabled(isOn);
}

void Toggle::Describe(Fields& f) {
    Selectable::Describe(f);
    f("isOn", isOn)("graphic", graphic);
}

}  // namespace Engine
