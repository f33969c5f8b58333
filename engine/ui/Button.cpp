/*
 * Turns a pointer click into NotifyClicked and then onClick, unless the button is disabled or
 * non-interactable.
 */
#include "engine/ui/Button.h"

#include "engine/core/ComponentRegistry.h"

namespace Engine {

ENGINE_COMPONENT(Button);

void Button::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    NotifyClicked();
    onClick.Invoke();
}

}  // namespace Engine
