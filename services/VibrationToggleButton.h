#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Engine {
class Button;
class Image;
class Texture2D;
}  // namespace Engine

namespace Norvik::HyperCasual {

/// The vibration on/off button of a settings screen: its icon shows the state, a click flips it.
/// The owner reads `Clicked`, applies `IsOn` (to the hub's vibration switch) and calls
/// `ResetClicked`. Hidden on devices without a vibrator.
class VibrationToggleButton final : public Engine::Component {
public:
    // Settings
    Engine::Ref<Engine::Button> button;
    Engine::Ref<Engine::Image> icon;
    std::shared_ptr<const Engine::Texture2D> onSprite;
    std::shared_ptr<const Engine::Texture2D> offSprite;

    void ManualStart(bool supported, bool isOn);
    bool Clicked() const { return clicked; }
    void ResetClicked() { clicked = false; }
    bool IsOn() const { return isOn; }

    void Describe(Engine::Fields& f) override;

private:
    void OnClick();
    void UpdateIcon();

    bool clicked = false;
    bool isOn = false;
    bool wired = false;
};

}  // namespace Norvik::HyperCasual
