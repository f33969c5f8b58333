/*
 * Holds the last reported refresh rate, 60/1 at first, and an optional override that wins until
 * cleared. A report with a zero numerator or denominator is ignored, keeping the previous rate.
 */
#include "engine/platform/Display.h"

namespace Engine {

namespace {
struct DisplayState {
    RefreshRate reported;
    std::optional<RefreshRate> override;
};

DisplayState& State() {
    static DisplayState state;
    return state;
}
}  // namespace

RefreshRate Display::refreshRateRatio() { return State().override.value_or(State().reported); }
void Display::SetRefreshRateOverride(std::optional<RefreshRate> rate) { State().override = rate; }
void Display::SetRefreshRate(RefreshRate rate) {
    if (rate.denominator != 0 && rate.numerator != 0) State().reported = rate;
}

}  // namespace Engine
