#pragma once

#include <functional>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"

namespace Engine {

/// Colours a widget's target graphic takes in each state, multiplied into its own colour.
struct ColorBlock {
    Color normalColor = Color::White();
    Color pressedColor{0.784f, 0.784f, 0.784f, 1.0f};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.5f};
    float colorMultiplier = 1.0f;

    void Describe(Fields& f);
};

/// Base of widgets that react to presses: tints `targetGraphic` while pressed and while not
/// interactable. Interactable means `interactable` and no canvas group above saying otherwise.
class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;  ///< looked up on the same object when not set
    ColorBlock colors;

    bool IsInteractable() const;
    void SetInteractable(bool value);
    /// Held down by a pointer that pressed it.
    bool IsPressed() const { return pressed; }

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;

    /// Runs on every click a widget acts on (buttons and toggles), before its own handlers: the
    /// place for one click sound for the whole UI. Empty clears it.
    static void SetClickFeedback(std::function<void(Selectable&)> feedback);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Describe(Fields& f) override;

protected:
    void RefreshTint();
    /// Called by widgets as they act on a click.
    void NotifyClicked();

private:
    bool pressed = false;
};

}  // namespace Engine
