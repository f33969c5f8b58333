#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "services/HubLinks.h"

namespace Engine {
class Button;
class Text;
class Toggle;
}  // namespace Engine

namespace Norvik {

/// The testers' menu on the service canvas: versions, resolution, physics rate, the assigned A/B
/// groups, the last logged error and the pointer state, with switches for the FPS overlay and
/// the level-move buttons, the ad SDK's debuggers, a save-data reset and a review-prompt test.
/// Created by the service hub from its template on the first hidden-code match and ticked by it
/// while visible.
class DebugMenuBase : public Engine::Component, public HyperCasual::IHubDebugMenu {
public:
    static constexpr int refreshFrameInterval = 64;  ///< frames between refreshes of the live texts
    static constexpr int abTestLines = 6;            ///< A/B indices shown

    /// One pointer as the pointer handler reports it.
    using PointerInfo = HyperCasual::IPointerStates::PointerInfo;

    // Settings
    Engine::Ref<Engine::GameObject> visibleRoot;  ///< shown and hidden as a whole
    Engine::Ref<Engine::Text> versionsText;
    Engine::Ref<Engine::Text> resolutionText;
    Engine::Ref<Engine::Text> physicsFpsText;
    Engine::Ref<Engine::Text> testGroupText;
    Engine::Ref<Engine::Text> errorText;
    Engine::Ref<Engine::Text> inputText;
    Engine::Ref<Engine::Toggle> fpsToggle;
    Engine::Ref<Engine::Toggle> lvMoveToggle;
    Engine::Ref<Engine::Button> mediationDebuggerButton;
    Engine::Ref<Engine::Button> creativeDebuggerButton;
    Engine::Ref<Engine::Button> resetSaveDataButton;
    Engine::Ref<Engine::Button> closeButton;
    Engine::Ref<Engine::Button> inAppReviewButton;

    void ManualStart(HyperCasual::SystemService& systemService) override;
    void Show() override;
    void Hide();
    /// Refreshes the live texts on every `refreshFrameInterval`-th frame.
    void ManualUpdate() override;
    void UpdateInputState(const HyperCasual::IPointerStates* inputHandler) override;
    /// Shows these pointers on the input line.
    void ShowPointers(const std::vector<PointerInfo>& pointers);
    bool Visible() const override;

    /// "{id}:{D|U} {x:F2} {y:F2}\n" per pointer.
    static std::string FormatInput(const std::vector<PointerInfo>& pointers);
    /// The third line of the versions text: the libraries the engine layer runs on.
    static std::string EngineVersion();

    void Describe(Engine::Fields& f) override;

private:
    void UpdateResolutionText();
    void UpdatePhysicsFpsText();
    void UpdateTestGroupText();
    static void SetText(const Engine::Ref<Engine::Text>& label, std::string value);

    Engine::Ref<HyperCasual::SystemService> systemService;
};

}  // namespace Norvik
