#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Engine {
class Graphic;
class Text;
}

namespace Game {

/// A short encouraging message after a fail that pops in from nothing, optionally on a plate and
/// over a line that says what happened. Hidden when it starts.
class LevelFailed final : public Engine::Component {
public:
    // Settings
    bool autoUpdate = true;        ///< animate from the widget's own per-frame call
    bool animationEnabled = true;  ///< otherwise the message shows at full size at once
    float scaleSpeed = 16.0f;      ///< rate at which the scale approaches 1, per second
    Engine::Ref<Engine::Text> messageText;  ///< optional; without it the widget does nothing
    std::vector<std::string> messages{"Nice Try!", "Almost!", "So Close!", "Keep Going!", "One More!"};
    Engine::Ref<Engine::Text> reasonText;  ///< optional line under the message: what ended the attempt
    Engine::Ref<Engine::Graphic> panel;    ///< optional plate behind both, so they read on any level

    /// Shows one message picked uniformly at random (keeps the current text when the list is empty).
    void Show();
    void Hide();
    void ManualUpdate(float deltaTime);

    void Start() override;
    void Update() override;
    void Describe(Engine::Fields& f) override;

private:
    /// Shows or hides the reason and the plate with the message, at the message's scale.
    void MatchCompanions();
};

}  // namespace Game
