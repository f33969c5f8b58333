/*
 * Sends the weak, strong and default requests through one gate, `Fire`, so they share a single
 * interval. Exceptions from the device are logged and passed to `OnError`, not to the caller.
 */
#include "services/Vibrator.h"

#include <utility>

#include "engine/core/Log.h"
#include "services/sdk/VibrationDevice.h"

namespace Norvik::HyperCasual {

Vibrator& Vibrator::Instance() {
    static Vibrator instance(std::make_shared<Sdk::DesktopVibrationDevice>());
    return instance;
}

Vibrator::Vibrator(std::shared_ptr<Sdk::IVibrationDevice> device, std::function<Clock::time_point()> now)
    : device(std::move(device)), now(std::move(now)) {
    // `this->` is needed: the parameter of the same name has been moved from.
    if (!this->device) return;
    try {
        enabled = this->device->HasVibrator();
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

void Vibrator::VibrateDefault() {
    Fire([](Sdk::IVibrationDevice& d) { d.VibrateDefault(); });
}

void Vibrator::VibrateWeak() {
    Fire([this](Sdk::IVibrationDevice& d) { d.Vibrate(AndroidWeakDuration); });
}

void Vibrator::VibrateStrong() {
    Fire([this](Sdk::IVibrationDevice& d) { d.Vibrate(AndroidStrongDuration); });
}

void Vibrator::Fire(const std::function<void(Sdk::IVibrationDevice&)>& vibrate) {
    if (!enabled || !device) return;
    Clock::time_point time = now();
    // After a vibration at 0 s, a request at 0.10 s is dropped and one at 0.13 s fires, since
    // dropped requests do not restart the interval.
    if (lastFireTime && std::chrono::duration<double>(time - *lastFireTime).count() < minInterval) return;
    // Set before the call, so an attempt that throws also uses up the interval.
    lastFireTime = time;
    try {
        vibrate(*device);
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

void Vibrator::ReportError(const std::exception& e) const {
    Engine::Log::Exception(e);
    if (OnError) OnError(e);
}

}  // namespace Norvik::HyperCasual
