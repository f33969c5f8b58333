#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/ui/BaseRaycaster.h"
#include "services/HubLinks.h"

namespace Engine {
class Camera;
}

namespace Norvik {

/// A secret tap code on the service canvas. The screen is split into a 3 x 3 grid whose ninths
/// are the digits 1–9 like a phone keypad seen from below (bottom row 1 2 3, top row 7 8 9); each
/// new press appends its digit to a rolling record of the last taps, and when the record spells
/// `password` the action runs. It sits in the event system as a raycaster only to see every
/// pointer, and never reports a hit, so nothing under it loses a press.
class HiddenCommand final : public Engine::BaseRaycaster, public HyperCasual::IHubHiddenCommand {
public:
    static constexpr int blankPasswordLength = 9;

    // Settings
    Engine::Ref<Engine::Camera> camera;  ///< the event camera
    std::string password;                ///< digits "1"–"9"; empty never matches
    std::function<void()> onMatch;       ///< run when the taps spell `password`

    void Raycast(Engine::PointerEventData& eventData, std::vector<Engine::RaycastResult>& resultAppendList) override;
    Engine::Camera* eventCamera() const override;
    void SetOnMatch(std::function<void()> action) override { onMatch = std::move(action); }

    /// The last taps, oldest first, blank where no tap has been recorded yet.
    const std::string& Word() const { return word; }

    void Awake() override;
    void Describe(Engine::Fields& f) override;

private:
    /// The digit of the ninth under `position` (pixels, origin bottom-left), or 0 off the screen.
    static char DigitAt(glm::vec2 position);
    void AppendDigit(char digit);

    std::string word;
    bool down = false;  ///< a press is being held
};

}  // namespace Norvik
