#pragma once

#include <limits>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/platform/Application.h"
#include "services/HubLinks.h"

namespace Engine {
class Image;
class Text;
class Transform;
}  // namespace Engine

namespace Norvik {

/// An overlay that tells the player the device is offline: a dimmed screen, a framed message in
/// the system language and a pulsing icon. It shows when asked (`TryShow`) after the connection
/// has been missing longer than the tolerance, and fades away by itself once it returns.
/// Ticked by the service hub with the unscaled frame time.
class NoConnectionWindow final : public Engine::Component, public HyperCasual::IHubNoConnectionWindow {
public:
    static constexpr const char* templatePath = "Norvik/Prefabs/NoConnectionWindow";

    // Settings
    Engine::Ref<Engine::Image> blackScreen;       ///< full-screen dimmer
    Engine::Ref<Engine::Image> icon;
    Engine::Ref<Engine::Transform> frameTransform;  ///< the window's frame; active = visible
    Engine::Ref<Engine::Text> text;
    float checkInterval = 1.0f;                   ///< seconds between connection checks

    /// Creates a window from its template under `parent`; null (logged) when the template is
    /// missing or has no window on it.
    static NoConnectionWindow* Instantiate(Engine::Transform* parent);
    /// The message for a system language.
    static std::string MessageFor(Engine::SystemLanguage language);

    void ManualStart(int torrelanceSeconds);
    void ManualUpdate(float unscaledDeltaTime) override;
    /// Shows the window when the connection has been missing for longer than the tolerance.
    bool TryShow();
    /// `TryShow`, then waits while the window is visible.
    Engine::Routine CoTryShow();
    void Show();
    void Hide() { animGoal = 0.0f; }
    bool Visible() const override;

    float AnimCurrent() const { return animCurrent; }
    float Disconnection() const { return disconnection; }

    void Describe(Engine::Fields& f) override;

private:
    void ApplyAnimation();

    float animGoal = 0.0f;
    float animCurrent = 0.0f;  ///< 0..1
    float disconnection = 0.0f;  ///< seconds without a connection
    float torrelanceSeconds = std::numeric_limits<float>::max();
    float checkTimer = 0.0f;
};

}  // namespace Norvik
