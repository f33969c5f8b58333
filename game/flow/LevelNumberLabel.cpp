/*
 * Writes the level number into a text by filling in a format. ManualStart must come first, as it
 * sets the mode and finds the label that SetLevelIndex depends on.
 */
#include "game/flow/LevelNumberLabel.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/resources/Fields.h"
#include "engine/ui/Text.h"

namespace Game {

ENGINE_COMPONENT(LevelNumberLabel);

void LevelNumberLabel::ManualStart(std::int32_t levelNumberMode) {
    mode = static_cast<Mode>(levelNumberMode);
    if (!label) label = GetComponent<Engine::Text>();
    gameObject()->SetActive(mode != Mode::Hidden);
}

void LevelNumberLabel::SetLevelIndex(std::int32_t levelIndex) {
    if (mode == Mode::Hidden || !label) return;
    // Widened before adding, so index 2147483647 gives 2147483648 instead of overflowing.
    const std::int64_t number = std::int64_t{levelIndex} + 1;
    if (number == lastShownNumber) return;
    lastShownNumber = number;

    static constexpr std::string_view placeholder = "{0}";
    const std::string shown = std::to_string(number);
    std::string text = format;
    // Replaces each placeholder and resumes after the inserted digits; index 6 turns "Level {0}"
    // into "Level 7".
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + shown.size()))
        text.replace(at, placeholder.size(), shown);
    label->text = text;
}

void LevelNumberLabel::Describe(Engine::Fields& f) {
    f("label", label);
    f("format", format);
    f("mode", mode);
}

}  // namespace Game
