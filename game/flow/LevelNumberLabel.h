#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Enum.h"
#include "engine/core/Ref.h"

namespace Engine {
class Text;
}

namespace Game {

/// The level number shown during play when the level-number variant asks for it. The number is
/// cumulative: it keeps counting past the length of the level table.
class LevelNumberLabel final : public Engine::Component {
public:
    enum class Mode : std::int32_t { Hidden = 0, Cumulative = 1 };

    // Settings
    Engine::Ref<Engine::Text> label;   ///< looked up on the same object when not set
    std::string format = "Level {0}";  ///< "{0}" is replaced by the number
    Mode mode = Mode::Hidden;

    /// Stores the mode (any value but 0 shows the label) and shows or hides the widget's object.
    void ManualStart(std::int32_t levelNumberMode);
    /// Shows `levelIndex` + 1, writing the text only when the number changes.
    void SetLevelIndex(std::int32_t levelIndex);
    std::int64_t LastShownNumber() const { return lastShownNumber; }

    void Describe(Engine::Fields& f) override;

private:
    std::int64_t lastShownNumber = -1;  ///< wide enough for the number after the largest index
};

}  // namespace Game

ENGINE_ENUM(Game::LevelNumberLabel::Mode, {Game::LevelNumberLabel::Mode::Hidden, "Hidden"},
            {Game::LevelNumberLabel::Mode::Cumulative, "Cumulative"});
