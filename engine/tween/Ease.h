#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Color.h"
#include "engine/core/Enum.h"

namespace Engine {

/// The standard easing curves: each maps a progress t in 0..1 to an eased progress that starts
/// at 0 and ends at 1 (Back and Elastic overshoot on the way). Content names them by member name.
enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

/// Shape parameters of the Back and Elastic families.
struct EaseShape {
    float overshoot = 1.70158f;  ///< Back: how far the curve swings past its ends (1.70158 ≈ 10 %)
    float amplitude = 1.0f;      ///< Elastic: peak height relative to the change; below 1 reads as 1
    float period = 0.3f;         ///< Elastic: length of one oscillation, in units of the duration
};

/// The eased progress of `ease` at `t`; t is clamped to 0..1 and both ends are exact.
float EaseEvaluate(Ease ease, float t, const EaseShape& shape = {});

/// Mixes two values by an eased weight w: a·(1 − w) + b·w, so w = 0 and w = 1 give exactly a and b.
inline float Blend(float a, float b, float w) { return a * (1.0f - w) + b * w; }
inline glm::vec2 Blend(const glm::vec2& a, const glm::vec2& b, float w) { return a * (1.0f - w) + b * w; }
inline glm::vec3 Blend(const glm::vec3& a, const glm::vec3& b, float w) { return a * (1.0f - w) + b * w; }
inline glm::vec4 Blend(const glm::vec4& a, const glm::vec4& b, float w) { return a * (1.0f - w) + b * w; }
inline Color Blend(const Color& a, const Color& b, float w) { return Color(Blend(a.ToVec4(), b.ToVec4(), w)); }
/// Rotations turn along the shorter arc (spherical interpolation); weights past 1 turn on past `b`.
glm::quat Blend(const glm::quat& a, const glm::quat& b, float w);

/// The eased value from `from` to `to` at progress `t` (clamped to 0..1) with the default shape:
/// from + (to − from) × curve(t).
template <class T>
T EasedValue(const T& from, const T& to, float t, Ease ease) {
    return Blend(from, to, EaseEvaluate(ease, t));
}

}  // namespace Engine

ENGINE_ENUM(Engine::Ease,
    {Engine::Ease::Linear, "Linear"},
    {Engine::Ease::InSine, "InSine"}, {Engine::Ease::OutSine, "OutSine"}, {Engine::Ease::InOutSine, "InOutSine"},
    {Engine::Ease::InQuad, "InQuad"}, {Engine::Ease::OutQuad, "OutQuad"}, {Engine::Ease::InOutQuad, "InOutQuad"},
    {Engine::Ease::InCubic, "InCubic"}, {Engine::Ease::OutCubic, "OutCubic"}, {Engine::Ease::InOutCubic, "InOutCubic"},
    {Engine::Ease::InQuart, "InQuart"}, {Engine::Ease::OutQuart, "OutQuart"}, {Engine::Ease::InOutQuart, "InOutQuart"},
    {Engine::Ease::InQuint, "InQuint"}, {Engine::Ease::OutQuint, "OutQuint"}, {Engine::Ease::InOutQuint, "InOutQuint"},
    {Engine::Ease::InExpo, "InExpo"}, {Engine::Ease::OutExpo, "OutExpo"}, {Engine::Ease::InOutExpo, "InOutExpo"},
    {Engine::Ease::InCirc, "InCirc"}, {Engine::Ease::OutCirc, "OutCirc"}, {Engine::Ease::InOutCirc, "InOutCirc"},
    {Engine::Ease::InBack, "InBack"}, {Engine::Ease::OutBack, "OutBack"}, {Engine::Ease::InOutBack, "InOutBack"},
    {Engine::Ease::InElastic, "InElastic"}, {Engine::Ease::OutElastic, "OutElastic"},
    {Engine::Ease::InOutElastic, "InOutElastic"},
    {Engine::Ease::InBounce, "InBounce"}, {Engine::Ease::OutBounce, "OutBounce"},
    {Engine::Ease::InOutBounce, "InOutBounce"});
