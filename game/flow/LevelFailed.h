#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Engine {
class Text;
}

namespace Game {

/// A short encouraging message after a fail that pops in from nothing. Hidden when it starts.
class LevelFailed final : public Engine::Component {
public:
    // Settings
    bool autoUpdate = true;        ///< animate from the widget's own per-frame call
    bool animationEnabled = true;  ///< otherwise the message shows at full size at once
    float scaleSpeed = 16.0f;      ///< rate at which the scale approaches 1, per second
    Engine::Ref<Engine::Text> messageText;  ///< optional; without it the widget does nothing
    std::vector<std::string> messages{"Nice Try!", "Almost!", "So Close!", "Keep Going!", "One More!"};

    /// Shows one message picked uniformly at random (keeps the current text when the list is empty).
    void Show();
    void Hide();
    void ManualUpdate(float deltaTime);

    void Start() override;
    void Update() override;
    void Describe(Engine::Fields& f) override;
};

}  // namespace Game
