#pragma once

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace Engine {

/// An on/off switch: a click flips `isOn` and runs `onValueChanged` with the new value. The
/// optional `graphic` (a check mark) is shown only while on.
class Toggle final : public Selectable, public IPointerClickHandler {
public:
    bool isOn = true;
    Ref<Graphic> graphic;  ///< shown while on
    UiEvent<bool> onValueChanged;

    /// Sets the value and runs the listeners when it changed.
    void SetIsOn(bool value);
    /// Sets the value without running the listeners (to show a stored setting).
    void SetIsOnWithoutNotify(bool value);

    void OnPointerClick(PointerEventData& eventData) override;
    void OnEnable() override;
    void Describe(Fields& f) override;

private:
    void ShowGraphic();
};

}  // namespace Engine
