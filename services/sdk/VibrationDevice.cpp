/*
 * Records requested vibrations in order instead of producing them. Recording does not depend on
 * `hasVibrator`, so checking for a vibrator is left to the caller.
 */
#include "services/sdk/VibrationDevice.h"

#include <cstdlib>
#include <string>

#include "engine/core/Log.h"

namespace Norvik::Sdk {

DesktopVibrationDevice::DesktopVibrationDevice(bool hasVibrator) : hasVibrator(hasVibrator) {}

bool DesktopVibrationDevice::ConfiguredByEnvironment() {
    const char* value = std::getenv(environmentVariable);
    // Only the exact text "1" counts; "true" or "01" does not. The null test must come first,
    // since a string cannot be built from null.
    return value && std::string(value) == "1";
}

void DesktopVibrationDevice::Vibrate(std::int64_t milliseconds) {
    vibrations.push_back(milliseconds);
    Engine::Log::Info("[DesktopVibrationDevice] vibrate " + std::to_string(milliseconds) + " ms");
}

void DesktopVibrationDevice::VibrateDefault() {
    // The counter tells a default vibration apart from `Vibrate(400)`, because both add 400 to the
    // list.
    ++defaultVibrationCount;
    vibrations.push_back(defaultDurationMs);
    Engine::Log::Info("[DesktopVibrationDevice] default vibration");
}

}  // namespace Norvik::Sdk
