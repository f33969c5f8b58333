#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerEvents.h"

namespace Engine {
class Graphic;
}

namespace Norvik::HyperCasual {

/// A button that acts on the press itself rather than on the release, for controls that must
/// answer at once. The owner polls it with `PopClicked` each frame.
class DownButton final : public Engine::Component, public Engine::IPointerDownHandler {
public:
    // Settings
    Engine::Ref<Engine::Graphic> graphic;  ///< tinted grey while not interactable
    bool interactable = true;

    void Show();
    void Hide();
    bool Visible() const;
    bool Interactable() const { return interactable; }
    void SetInteractable(bool value);
    /// Whether it was pressed since the last call.
    bool PopClicked();

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void Describe(Engine::Fields& f) override;

private:
    bool clicked = false;
};

}  // namespace Norvik::HyperCasual
