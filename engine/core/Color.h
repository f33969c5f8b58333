#pragma once

#include <glm/glm.hpp>

namespace Engine {

/// Linear RGBA, each channel nominally 0..1 (HDR emission may exceed 1).
struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r, float g, float b, float a = 1.0f) : r(r), g(g), b(b), a(a) {}
    explicit constexpr Color(const glm::vec4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
    constexpr glm::vec4 ToVec4() const { return {r, g, b, a}; }

    /// `t` clamped to 0..1.
    static Color Lerp(const Color& a, const Color& b, float t);
    /// `t` as given, so values outside 0..1 extrapolate (an HDR glow that overshoots its target).
    static Color LerpUnclamped(const Color& a, const Color& b, float t);
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    constexpr Color operator*(float k) const { return {r * k, g * k, b * k, a * k}; }
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr bool operator==(const Color&) const = default;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    static constexpr Color Magenta() { return {1, 0, 1, 1}; }
};

/// `top` drawn over an opaque `bottom` with `top`'s alpha, as the UI blends; the result is opaque.
constexpr Color AlphaOver(const Color& top, const Color& bottom) {
    return {top.r * top.a + bottom.r * (1.0f - top.a), top.g * top.a + bottom.g * (1.0f - top.a),
            top.b * top.a + bottom.b * (1.0f - top.a), 1.0f};
}

/// Relative luminance of a colour as shown on screen (its channels taken as sRGB values, as the
/// UI writes them), 0 for black to 1 for white.
float RelativeLuminance(const Color& shown);

/// Luminance contrast of two opaque colours, (lighter + 0.05) / (darker + 0.05): 1 for equal
/// colours, 21 for black on white. Text reads well from 4.5.
float ContrastRatio(const Color& a, const Color& b);

inline Color Color::Lerp(const Color& a, const Color& b, float t) {
    return LerpUnclamped(a, b, t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
}

inline Color Color::LerpUnclamped(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace Engine
