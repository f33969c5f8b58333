#pragma once

#include <cstdint>
#include <optional>

namespace Engine {

/// A refresh rate as the display mode reports it: numerator / denominator hertz (59.94 Hz is
/// 60000 / 1001).
struct RefreshRate {
    std::uint32_t numerator = 60;
    std::uint32_t denominator = 1;

    double value() const { return denominator == 0 ? 0.0 : static_cast<double>(numerator) / denominator; }
    bool operator==(const RefreshRate&) const = default;
};

/// The display the game runs on. The App reports the mode it found; headless and offscreen runs
/// report 60 Hz unless overridden.
class Display {
public:
    static RefreshRate refreshRateRatio();
    /// Pins the answer (tests, or a headless run that should behave like a 120 Hz phone).
    static void SetRefreshRateOverride(std::optional<RefreshRate> rate);

    /// Platform side: the rate of the current display mode.
    static void SetRefreshRate(RefreshRate rate);
};

}  // namespace Engine
