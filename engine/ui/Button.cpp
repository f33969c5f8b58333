#include "engine/ui/Button.h"

#include "engine/core/ComponentRegistry.h"

namespace Engine {

ENGINE_COMPONENT(Button);

void Button::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

}  // namespace Engine
