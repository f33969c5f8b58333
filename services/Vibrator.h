#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "services/HubLinks.h"

namespace Norvik::Sdk {
class IVibrationDevice;
}

namespace Norvik::HyperCasual {

/// The device vibrator behind the vibration plug-in. Requests closer together than `minInterval`
/// are dropped, so a burst of hits feels like one. One shared instance, made on first use; the
/// service hub puts the user's vibration switch in front of it.
class Vibrator final : public IDeviceVibrator {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double minInterval = 0.125;  ///< seconds between vibrations that fire

    std::int32_t AndroidWeakDuration = 16;     ///< milliseconds
    std::int32_t AndroidStrongDuration = 125;  ///< milliseconds
    bool IosOldVibratorReplacementEnabled = false;
    bool IosHasOldVibrator = false;
    /// Told of every exception of the plug-in (after it is logged); may be empty.
    std::function<void(const std::exception&)> OnError;

    /// The shared instance on the platform's vibration plug-in (the desktop stand-in here).
    static Vibrator& Instance();

    /// A vibrator on `device`, timed by `now` (a monotonic clock, so a change of the wall clock
    /// cannot block vibrations).
    explicit Vibrator(std::shared_ptr<Sdk::IVibrationDevice> device, std::function<Clock::time_point()> now = Clock::now);

    /// Whether the device has a vibrator; read once when the vibrator is made.
    bool Enabled() const override { return enabled; }
    void VibrateDefault();
    void VibrateWeak() override;
    void VibrateStrong() override;

private:
    /// Runs `vibrate` on the plug-in when the interval allows.
    void Fire(const std::function<void(Sdk::IVibrationDevice&)>& vibrate);
    void ReportError(const std::exception& e) const;

    std::shared_ptr<Sdk::IVibrationDevice> device;
    std::function<Clock::time_point()> now;
    bool enabled = false;
    std::optional<Clock::time_point> lastFireTime;
};

}  // namespace Norvik::HyperCasual
