#include "engine/core/NumberFormat.h"

#include <cmath>
#include <cstdio>

namespace Engine {

std::string FormatFixed(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    // A tiny negative value would print as "-0.00"; logs and files read better without the sign.
    if (std::fabs(value) * std::pow(10.0, decimals) < 0.5) value = 0.0;
    int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, value);
    return text;
}

std::string FormatVector(const glm::vec3& value, int decimals) {
    return "(" + FormatFixed(value.x, decimals) + ", " + FormatFixed(value.y, decimals) + ", " +
           FormatFixed(value.z, decimals) + ")";
}

}  // namespace Engine
