#include "services/HiddenCommand.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/resources/Fields.h"

namespace Norvik {

ENGINE_COMPONENT(HiddenCommand);

void HiddenCommand::Describe(Engine::Fields& f) {
    f("camera", camera);
    f("password", password);
}

void HiddenCommand::Awake() {
    BaseRaycaster::Awake();
    // Blanks are a code no tap can produce, so an unset code never opens the menu.
    if (password.empty()) password.assign(blankPasswordLength, ' ');
    word.assign(password.size(), ' ');
}

Engine::Camera* HiddenCommand::eventCamera() const { return camera.get(); }

void HiddenCommand::Raycast(Engine::PointerEventData& eventData, std::vector<Engine::RaycastResult>&) {
    // The event system hands raycasters the record as the last frame left it, so a press shows
    // as eligible for a click from the frame after it began until the frame of its release.
    bool pressed = eventData.eligibleForClick;
    if (down) {
        down = pressed;
        return;
    }
    if (pressed) {
        if (char digit = DigitAt(eventData.position)) AppendDigit(digit);
    }
    down = pressed;
}

char HiddenCommand::DigitAt(glm::vec2 position) {
    int width = Engine::Screen::width();
    int height = Engine::Screen::height();
    if (width <= 0 || height <= 0) return 0;
    int column = static_cast<int>(std::floor(position.x * 3.0f / static_cast<float>(width)));
    int row = static_cast<int>(std::floor(position.y * 3.0f / static_cast<float>(height)));
    if (column < 0 || column > 2 || row < 0 || row > 2) return 0;
    return static_cast<char>('1' + column + 3 * row);
}

void HiddenCommand::AppendDigit(char digit) {
    // The code may have been set after Awake; the record always matches its length.
    if (word.size() != password.size()) word.assign(password.size(), ' ');
    if (word.empty()) return;
    word.erase(0, 1);
    word.push_back(digit);
    if (word == password && onMatch) onMatch();
}

}  // namespace Norvik
