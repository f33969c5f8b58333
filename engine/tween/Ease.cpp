#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"

namespace Engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// The "In" half of each family: f(0) = 0, f(1) = 1, accelerating from rest. The Out curve is its
// mirror 1 − f(1 − t), the InOut curve runs In over the first half and the mirrored Out over the
// second: t < ½ ? f(2t)/2 : 1 − f(2 − 2t)/2. These are Robert Penner's easing equations written in
// normalised form (start 0, change 1, duration 1).

float InPower(float t, int power) {
    float result = t;
    for (int i = 1; i < power; ++i) result *= t;
    return result;
}

// Sine: 1 − cos(t·π/2).
float InSine(float t) { return 1.0f - std::cos(t * kPi * 0.5f); }

// Expo: 2^(10·(t − 1)), pinned to 0 at t = 0 (the raw formula starts at 2^−10).
float InExpo(float t) { return t <= 0.0f ? 0.0f : std::exp2(10.0f * (t - 1.0f)); }

// Circ: 1 − √(1 − t²), a quarter circle.
float InCirc(float t) { return 1.0f - std::sqrt(std::max(0.0f, 1.0f - t * t)); }

// Back: t²·((s + 1)·t − s); s = overshoot pulls the curve below 0 before it rises.
float InBack(float t, float s) { return t * t * ((s + 1.0f) * t - s); }

// Elastic: −a·2^(10·(t − 1))·sin((t − 1 − σ)·2π/p), a sine of period p under an exponential
// envelope, with the phase σ chosen so the curve meets its ends: σ = p/4 when a ≤ 1 (then a = 1),
// else σ = p/(2π)·asin(1/a). Penner gives the Out form its own equation,
// a·2^(−10·t)·sin((t − σ)·2π/p) + 1, which is the mirror of In only when σ = p/4.
struct ElasticWave {
    float a, p, sigma;
    ElasticWave(float amplitude, float period) : a(amplitude), p(period > 0.0f ? period : 0.3f) {
        if (a < 1.0f) {
            a = 1.0f;
            sigma = p * 0.25f;
        } else {
            sigma = p / (2.0f * kPi) * std::asin(1.0f / a);
        }
    }
    float In(float t) const {
        float u = t - 1.0f;
        return -(a * std::exp2(10.0f * u) * std::sin((u - sigma) * 2.0f * kPi / p));
    }
    float Out(float t) const { return a * std::exp2(-10.0f * t) * std::sin((t - sigma) * 2.0f * kPi / p) + 1.0f; }
    // Penner's in-out form: In over the first half, Out over the second.
    float InOut(float t) const { return t < 0.5f ? In(2.0f * t) * 0.5f : 0.5f + Out(2.0f * t - 1.0f) * 0.5f; }
};

// Bounce (Out form, Penner): four parabolic arcs of 7.5625·x², the first rising to 1 at x = 1/2.75,
// each later one a smaller hop (peaks 0.75, 0.9375, 0.984375 below 1).
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}
float InBounce(float t) { return 1.0f - OutBounce(1.0f - t); }

template <class F>
float Out(F in, float t) { return 1.0f - in(1.0f - t); }

template <class F>
float InOut(F in, float t) { return t < 0.5f ? in(2.0f * t) * 0.5f : 1.0f - in(2.0f - 2.0f * t) * 0.5f; }

}  // namespace

float EaseEvaluate(Ease ease, float t, const EaseShape& shape) {
    if (!(t > 0.0f)) return 0.0f;  // also catches NaN
    if (t >= 1.0f) return 1.0f;

    auto quad = [](float x) { return x * x; };
    auto cubic = [](float x) { return x * x * x; };
    auto quart = [](float x) { return InPower(x, 4); };
    auto quint = [](float x) { return InPower(x, 5); };
    auto back = [&](float x) { return InBack(x, shape.overshoot); };
    // Penner's in-out Back stretches the overshoot by 1.525 so each half dips about as far as the
    // In curve does; his in-out Elastic lengthens the period by 1.5 for the same reason.
    auto backInOut = [&](float x) { return InBack(x, shape.overshoot * 1.525f); };

    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return InSine(t);
        case Ease::OutSine: return std::sin(t * kPi * 0.5f);
        case Ease::InOutSine: return 0.5f * (1.0f - std::cos(kPi * t));
        case Ease::InQuad: return quad(t);
        case Ease::OutQuad: return Out(quad, t);
        case Ease::InOutQuad: return InOut(quad, t);
        case Ease::InCubic: return cubic(t);
        case Ease::OutCubic: return Out(cubic, t);
        case Ease::InOutCubic: return InOut(cubic, t);
        case Ease::InQuart: return quart(t);
        case Ease::OutQuart: return Out(quart, t);
        case Ease::InOutQuart: return InOut(quart, t);
        case Ease::InQuint: return quint(t);
        case Ease::OutQuint: return Out(quint, t);
        case Ease::InOutQuint: return InOut(quint, t);
        case Ease::InExpo: return InExpo(t);
        case Ease::OutExpo: return Out(InExpo, t);
        case Ease::InOutExpo: return InOut(InExpo, t);
        case Ease::InCirc: return InCirc(t);
        case Ease::OutCirc: return Out(InCirc, t);
        case Ease::InOutCirc: return InOut(InCirc, t);
        case Ease::InBack: return back(t);
        case Ease::OutBack: return Out(back, t);
        case Ease::InOutBack: return InOut(backInOut, t);
        case Ease::InElastic: return ElasticWave(shape.amplitude, shape.period).In(t);
        case Ease::OutElastic: return ElasticWave(shape.amplitude, shape.period).Out(t);
        case Ease::InOutElastic: return ElasticWave(shape.amplitude, shape.period * 1.5f).InOut(t);
        case Ease::InBounce: return InBounce(t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce: return InOut(InBounce, t);
    }
    return t;
}

glm::quat Blend(const glm::quat& a, const glm::quat& b, float w) {
    if (w == 0.0f) return a;
    if (w == 1.0f) return b;
    return Math::SlerpUnclamped(a, b, w);
}

}  // namespace Engine
