#include "services/DebugTextFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace Norvik::HyperCasual {

std::string FormatFixed(double value, int decimals) {
    // Keep "-0.0" from a tiny negative out of the overlay.
    double scale = std::pow(10.0, decimals);
    if (std::fabs(value) * scale < 0.5) value = 0.0;
    char text[64];
    int length = std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

std::string FormatShortest(float value) {
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string();
}

}  // namespace Norvik::HyperCasual
