#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerEvents.h"

namespace Engine {
class Image;
}

namespace Norvik::HyperCasual {

/// A sliding on/off switch: a press flips it, and the knob slides across while the base fades
/// between the off and on colours. Ticked by its owner.
class ToggleButton final : public Engine::Component, public Engine::IPointerDownHandler {
public:
    // Settings
    Engine::Ref<Engine::Image> baseImage;
    Engine::Ref<Engine::Image> innerImage;  ///< the knob
    Engine::Color offBaseColor{0.5f, 0.5f, 0.5f, 1.0f};
    Engine::Color onBaseColor{0.0f, 1.0f, 0.0f, 1.0f};
    float moveWidth = 64.0f;      ///< knob travel, canvas units
    float moveDuration = 0.25f;   ///< seconds for a full slide

    /// Puts the knob at its end at once.
    void ManualStart(bool initiallyOn);
    void ManualUpdate(float deltaTime);
    void Hide();
    bool IsOn() const { return isOn; }
    bool Visible() const;
    /// Where the knob is, 0 (off) to 1 (on).
    float NormalizedPosition() const { return normalizedPosition; }

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void Describe(Engine::Fields& f) override;

private:
    void Apply();

    float normalizedPosition = 0.0f;
    bool isOn = false;
};

}  // namespace Norvik::HyperCasual
