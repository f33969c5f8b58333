#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Routine.h"

namespace Norvik {
class AdKeys;
}

namespace Norvik::HyperCasual {

class Analytics;
class SystemService;

// What the service hub calls on the services that hang from it. Each service implements its
// interface; the hub holds them as optional references and skips a step whose service is absent.

/// The ad service.
class IHubAdService {
public:
    virtual ~IHubAdService() = default;
    /// Initialises the ad SDK; ends once it is ready.
    virtual Engine::Routine CoStart(SystemService& systemService, Analytics& analytics,
                                    std::shared_ptr<AdKeys> adKeys) = 0;
    virtual void ManualUpdate() = 0;
    /// A full-screen ad is being shown.
    virtual bool Playing() const = 0;
    /// Something of the ad service is on the service canvas.
    virtual bool AnyVisible() const = 0;
    virtual bool IsInChina() const = 0;
};

/// The sound manager.
class IHubSoundManager {
public:
    virtual ~IHubSoundManager() = default;
    virtual void ManualStart() = 0;
    virtual void ManualUpdate(float deltaTime) = 0;
};

/// The resolution and quality controller.
class IHubResolutionControl {
public:
    virtual ~IHubResolutionControl() = default;
    /// Applies the setting; returns the dpi actually applied.
    virtual float ApplyResolution(float urpDpi, int msaa, bool shadowCascadeEnabled) = 0;
    /// One measurement: the average frame time of a stretch of play, milliseconds.
    virtual void TryChangeResolution(float averageFrameTimeMs, bool downOnly) = 0;
    /// Shadows reach `value` (world units) whatever the quality setting, until cleared; 0 clears.
    virtual void SetShadowDistanceOverride(float value) = 0;
    virtual void ClearShadowDistanceOverride() = 0;
};

/// What the debug menu's input line reads of the game's pointer handler, which implements it.
class IPointerStates {
public:
    struct PointerInfo {
        int id = 0;
        bool down = false;
        glm::vec2 normalizedScreenPosition{0.0f};
    };
    virtual ~IPointerStates() = default;
    virtual std::vector<PointerInfo> PointerStates() const = 0;
};

/// The debug menu (created by the hub from its template).
class IHubDebugMenu {
public:
    virtual ~IHubDebugMenu() = default;
    virtual void ManualStart(SystemService& systemService) = 0;
    virtual void Show() = 0;
    virtual bool Visible() const = 0;
    virtual void ManualUpdate() = 0;
    virtual void UpdateInputState(const IPointerStates* inputHandler) = 0;
};

/// The FPS view (created by the hub from its resource).
class IHubFpsView {
public:
    virtual ~IHubFpsView() = default;
    virtual void Show(SystemService& systemService) = 0;
    virtual void Hide() = 0;
    virtual bool Visible() const = 0;
};

/// The hidden tap code that opens the debug menu.
class IHubHiddenCommand {
public:
    virtual ~IHubHiddenCommand() = default;
    virtual void SetOnMatch(std::function<void()> action) = 0;
};

/// The no-connection overlay.
class IHubNoConnectionWindow {
public:
    virtual ~IHubNoConnectionWindow() = default;
    virtual void ManualUpdate(float unscaledDeltaTime) = 0;
    virtual bool Visible() const = 0;
};

/// The device's vibrator.
class IDeviceVibrator {
public:
    virtual ~IDeviceVibrator() = default;
    /// The device has a vibrator that can be used.
    virtual bool Enabled() const = 0;
    virtual void VibrateWeak() = 0;
    virtual void VibrateStrong() = 0;
};

/// The platform's in-app review flow.
class IHubStoreReview {
public:
    virtual ~IHubStoreReview() = default;
    virtual Engine::Routine CoRequestReview() = 0;
};

/// The hub's user-facing vibration switch in front of the device vibrator.
class IVibrator {
public:
    virtual ~IVibrator() = default;
    virtual bool HasVibrator() const = 0;
    virtual bool VibrationEnabled() const = 0;
    virtual void SetEnableVibration(bool enabled) = 0;
    virtual void VibrateWeak() = 0;
    virtual void VibrateStrong() = 0;
};

}  // namespace Norvik::HyperCasual
