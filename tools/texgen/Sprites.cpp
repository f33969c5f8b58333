#include "Sprites.h"

#include <algorithm>
#include <cmath>

namespace Texgen {

namespace {

constexpr int kSize = 64;
constexpr float kTwoPi = 6.2831853f;

/// Fills a white sprite whose alpha is `alpha(x, y)` with x, y in -1..1 from the centre.
template <class F>
Image White(F alpha) {
    Image image{kSize, std::vector<std::uint8_t>(static_cast<std::size_t>(kSize) * kSize * 4)};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
            const float v = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
            const float a = std::clamp(alpha(u, v), 0.0f, 1.0f);
            std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(std::lround(a * 255.0f));
        }
    }
    return image;
}

/// 1 at the centre to 0 at radius 1, with a smooth shoulder and no edge.
float Falloff(float r) {
    const float t = std::clamp(1.0f - r, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

Image SoftDot() {
    return White([](float u, float v) { return Falloff(std::sqrt(u * u + v * v)); });
}

Image Smoke() {
    // A few fixed low-frequency ripples around the rim and across the face make it a puff, not a disc.
    return White([](float u, float v) {
        const float r = std::sqrt(u * u + v * v);
        const float angle = std::atan2(v, u);
        const float rim = 1.0f + 0.08f * std::sin(3.0f * angle + 0.7f) + 0.05f * std::sin(5.0f * angle + 2.1f);
        const float lumps = 0.85f + 0.15f * std::sin(kTwoPi * (0.9f * u + 0.4f)) * std::sin(kTwoPi * (0.7f * v + 0.2f));
        return std::pow(Falloff(r / rim), 1.4f) * lumps;
    });
}

Image Spark() {
    return White([](float u, float v) {
        const float r = std::sqrt(u * u + v * v);
        return std::max(Falloff(r * 2.5f), 0.35f * Falloff(r));
    });
}

}  // namespace

const std::vector<Sprite>& Sprites() {
    static const std::vector<Sprite> sprites{{"SoftDot", SoftDot}, {"Smoke", Smoke}, {"Spark", Spark}};
    return sprites;
}

}  // namespace Texgen
