#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Transform.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenManager.h"

namespace Engine {

/// Making tweens. Every tween belongs to the current world and takes its first step in that
/// world's next tween stage; value tweens read their start value at that moment (after the delay).
/// Value tweens ease with OutQuad unless told otherwise; sequences, punches and shakes run
/// linearly (their shape is their own).
///
/// Tweens on a transform name it as their target: destroying its object ends them silently.
struct Tweens {
    /// Animates any value from what `getter` reads at the start to `endValue`, writing it through
    /// `setter`. Works for float, glm::vec2/vec3/vec4, Color and glm::quat (spherical).
    template <class Getter, class Setter>
    static Tween To(Getter&& getter, Setter&& setter,
                    const std::decay_t<std::invoke_result_t<Getter&>>& endValue, float duration);

    static Sequence CreateSequence();

    static Tween Move(Transform* transform, const glm::vec3& endValue, float duration, bool snapping = false);
    static Tween LocalMove(Transform* transform, const glm::vec3& endValue, float duration, bool snapping = false);
    /// Local scale.
    static Tween Scale(Transform* transform, const glm::vec3& endValue, float duration);
    static Tween Scale(Transform* transform, float endValue, float duration);
    static Tween ScaleX(Transform* transform, float endValue, float duration);
    static Tween ScaleY(Transform* transform, float endValue, float duration);
    static Tween ScaleZ(Transform* transform, float endValue, float duration);
    /// World rotation, along the shorter arc.
    static Tween Rotate(Transform* transform, const glm::quat& endValue, float duration);
    static Tween LocalRotate(Transform* transform, const glm::quat& endValue, float duration);

    /// Knocks the local position by `punch` (parent space) and lets it swing back to where it
    /// was, `vibrato` times, each swing back passing rest by `elasticity` (0..1) of the one
    /// before. Ends exactly at the start position. See `PunchPath`.
    static Tween PunchPosition(Transform* transform, const glm::vec3& punch, float duration, int vibrato = 10,
                               float elasticity = 1.0f, bool snapping = false);
    /// Shakes the local position within `strength` per axis through `vibrato` random extremes,
    /// each turned up to `randomness` degrees from the reverse of the last, optionally fading
    /// out. Ends exactly at the start position. Random numbers come from `Random::Shared()`.
    static Tween ShakePosition(Transform* transform, float duration, const glm::vec3& strength, int vibrato = 10,
                               float randomness = 90.0f, bool snapping = false, bool fadeOut = true);
    static Tween ShakePosition(Transform* transform, float duration, float strength = 1.0f, int vibrato = 10,
                               float randomness = 90.0f, bool snapping = false, bool fadeOut = true);

    /// Kills every tween linked to `object` or animating it or one of its components.
    static int Kill(const Object* object, bool complete = false);
    static void KillAll(bool complete = false);
    /// Live tweens of the current world, sequences counting once.
    static int ActiveCount();

private:
    static Tween Register(std::shared_ptr<detail::TweenCore> tween, float duration);
};

template <class Getter, class Setter>
Tween Tweens::To(Getter&& getter, Setter&& setter, const std::decay_t<std::invoke_result_t<Getter&>>& endValue,
                 float duration) {
    using T = std::decay_t<std::invoke_result_t<Getter&>>;
    auto tween = std::make_shared<detail::ValueTween<T>>();
    tween->getter = std::forward<Getter>(getter);
    tween->setter = std::forward<Setter>(setter);
    tween->endValue = endValue;
    return Register(std::move(tween), duration);
}

}  // namespace Engine
