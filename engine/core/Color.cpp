#include "engine/core/Color.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {
/// One sRGB channel to linear light (the sRGB transfer curve).
float Linear(float channel) {
    const float c = std::clamp(channel, 0.0f, 1.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
}  // namespace

float RelativeLuminance(const Color& shown) {
    return 0.2126f * Linear(shown.r) + 0.7152f * Linear(shown.g) + 0.0722f * Linear(shown.b);
}

float ContrastRatio(const Color& a, const Color& b) {
    const float la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

}  // namespace Engine
