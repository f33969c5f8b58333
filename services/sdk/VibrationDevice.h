#pragma once

#include <cstdint>
#include <vector>

namespace Norvik::Sdk {

/// The device's vibration plug-in: whether there is a vibrator, a vibration of a given length,
/// and the platform's default vibration.
class IVibrationDevice {
public:
    virtual ~IVibrationDevice() = default;
    virtual bool HasVibrator() = 0;
    virtual void Vibrate(std::int64_t milliseconds) = 0;
    virtual void VibrateDefault() = 0;
};

/// Desktop stand-in: a desktop has no vibrator, so it reports none unless configured (the
/// constructor's flag, or the environment variable `BRAKEFIN_VIBRATOR` set to "1" for the
/// shared instance). Each vibration it is asked for is logged and recorded.
class DesktopVibrationDevice final : public IVibrationDevice {
public:
    static constexpr const char* environmentVariable = "BRAKEFIN_VIBRATOR";
    /// The length recorded for the default vibration, milliseconds (Android's default).
    static constexpr std::int64_t defaultDurationMs = 400;

    explicit DesktopVibrationDevice(bool hasVibrator = ConfiguredByEnvironment());

    bool hasVibrator;
    std::vector<std::int64_t> vibrations;  ///< milliseconds of each vibration asked for, in order
    int defaultVibrationCount = 0;

    bool HasVibrator() override { return hasVibrator; }
    void Vibrate(std::int64_t milliseconds) override;
    void VibrateDefault() override;

    /// Whether `BRAKEFIN_VIBRATOR` asks for a vibrator.
    static bool ConfiguredByEnvironment();
};

}  // namespace Norvik::Sdk
