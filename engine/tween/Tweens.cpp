/*
 * Builds ready-made tweens for transforms, creates sequences and forwards kill and count requests
 * to the current world's manager. The move, scale and rotate functions give `TransformTween` a way
 * to read and a way to write one property, while punch and shake fill a core of their own and pass
 * it to `Register`. `Register` installs a manager when the world has none; killing and counting
 * only look for one and leave such a world as it is.
 */
#include "engine/tween/Tweens.h"

#include <algorithm>

#include "engine/tween/PunchShake.h"

namespace Engine {

Tween Tweens::Register(std::shared_ptr<detail::TweenCore> tween, float duration) {
    // A negative duration becomes 0, which the core treats as a loop that is over as soon as it is
    // shown.
    tween->duration = std::max(0.0f, duration);
    return TweenManager::Current().Add(std::move(tween));
}

Sequence Tweens::CreateSequence() {
    auto sequence = std::make_shared<detail::SequenceCore>();
    // Replaces the core's default of `OutQuad`, which would bend the clock of the whole timeline
    // on top of each child's own ease. The duration starts at 0 because the timeline is still
    // empty.
    sequence->ease = Ease::Linear;
    return Sequence(Register(std::move(sequence), 0.0f).core);
}

namespace {

// A tween of one transform property: the closures hold a Ref, and the tween names the
// transform as its target so it ends silently once the object is gone.
template <class T, class Get, class Set>
Tween TransformTween(Transform* transform, const T& endValue, float duration, Get get, Set set) {
    // The manager checks the target only before a step. A callback can destroy the transform in
    // the middle of one, with a rewind or render still to come, so the closures test the reference
    // themselves.
    Ref<Transform> ref(transform);
    Tween tween = Tweens::To([ref, get]() { return ref ? get(*ref) : T{}; },
                             [ref, set](const T& value) {
                                 if (ref) set(*ref, value);
                             },
                             endValue, duration);
    // Being the target also lets a kill by transform or by its game object find this tween. A null
    // transform sets no target, so the tween is not ended early and its setter writes nothing.
    return tween.SetTarget(transform);
}

// Rounds each component to a whole number, so (1.6, 0.2, 3.0) becomes (2, 0, 3).
glm::vec3 Snapped(const glm::vec3& value, bool snapping) { return snapping ? glm::round(value) : value; }

}  // namespace

Tween Tweens::Move(Transform* transform, const glm::vec3& endValue, float duration, bool snapping) {
    // Snapping applies to each value written, not to the end value alone, so the transform moves
    // in whole units all the way. An end value of 2.4 therefore comes to rest at 2.
    return TransformTween(transform, endValue, duration, [](Transform& t) { return t.position(); },
                          [snapping](Transform& t, const glm::vec3& v) { t.SetPosition(Snapped(v, snapping)); });
}

Tween Tweens::LocalMove(Transform* transform, const glm::vec3& endValue, float duration, bool snapping) {
    return TransformTween(transform, endValue, duration, [](Transform& t) { return t.localPosition(); },
                          [snapping](Transform& t, const glm::vec3& v) { t.SetLocalPosition(Snapped(v, snapping)); });
}

Tween Tweens::Scale(Transform* transform, const glm::vec3& endValue, float duration) {
    return TransformTween(transform, endValue, duration, [](Transform& t) { return t.localScale(); },
                          [](Transform& t, const glm::vec3& v) { t.SetLocalScale(v); });
}

Tween Tweens::Scale(Transform* transform, float endValue, float duration) {
    // The single number is used for all three axes, so a transform with uneven scale ends up
    // uniform.
    return Scale(transform, glm::vec3(endValue), duration);
}

namespace {
Tween ScaleAxis(Transform* transform, int axis, float endValue, float duration) {
    return TransformTween(transform, endValue, duration, [axis](Transform& t) { return t.localScale()[axis]; },
                          [axis](Transform& t, const float& v) {
                              // The scale is read again on each write and only one component is
                              // replaced. Tweens on X and Y can thus run together without undoing
                              // each other, which writing back a stored vector would break.
                              glm::vec3 scale = t.localScale();
                              scale[axis] = v;
                              t.SetLocalScale(scale);
                          });
}
}  // namespace

Tween Tweens::ScaleX(Transform* transform, float endValue, float duration) { return ScaleAxis(transform, 0, endValue, duration); }
Tween Tweens::ScaleY(Transform* transform, float endValue, float duration) { return ScaleAxis(transform, 1, endValue, duration); }
Tween Tweens::ScaleZ(Transform* transform, float endValue, float duration) { return ScaleAxis(transform, 2, endValue, duration); }

Tween Tweens::Rotate(Transform* transform, const glm::quat& endValue, float duration) {
    // Reads and writes the same property, `rotation`, just as `LocalRotate` stays with
    // `localRotation`; mixing the two would make a parented transform jump at the start.
    return TransformTween(transform, endValue, duration, [](Transform& t) { return t.rotation(); },
                          [](Transform& t, const glm::quat& q) { t.SetRotation(q); });
}

Tween Tweens::LocalRotate(Transform* transform, const glm::quat& endValue, float duration) {
    return TransformTween(transform, endValue, duration, [](Transform& t) { return t.localRotation(); },
                          [](Transform& t, const glm::quat& q) { t.SetLocalRotation(q); });
}

Tween Tweens::PunchPosition(Transform* transform, const glm::vec3& punch, float duration, int vibrato, float elasticity,
                            bool snapping) {
    auto tween = std::make_shared<detail::PunchTween>();
    tween->transform = Ref<Transform>(transform);
    tween->snapping = snapping;
    tween->punch = punch;
    tween->vibrato = vibrato;
    tween->elasticity = elasticity;
    // Overrides the `OutQuad` default; a caller can still choose another ease on the returned
    // handle before the tween starts.
    tween->ease = Ease::Linear;
    // The core is built here without `TransformTween`, so the target has to be set by hand for the
    // tween to end with its transform.
    tween->SetTarget(transform);
    return Register(std::move(tween), duration);
}

Tween Tweens::ShakePosition(Transform* transform, float duration, const glm::vec3& strength, int vibrato,
                            float randomness, bool snapping, bool fadeOut) {
    auto tween = std::make_shared<detail::ShakeTween>();
    tween->transform = Ref<Transform>(transform);
    tween->snapping = snapping;
    tween->strength = strength;
    tween->vibrato = vibrato;
    tween->randomness = randomness;
    tween->fadeOut = fadeOut;
    tween->ease = Ease::Linear;
    tween->SetTarget(transform);
    // Registered last, once all settings are in the core, because the pointer is given up here.
    return Register(std::move(tween), duration);
}

Tween Tweens::ShakePosition(Transform* transform, float duration, float strength, int vibrato, float randomness,
                            bool snapping, bool fadeOut) {
    // Spreads one strength equally over the three axes.
    return ShakePosition(transform, duration, glm::vec3(strength), vibrato, randomness, snapping, fadeOut);
}

int Tweens::Kill(const Object* object, bool complete) {
    TweenManager* manager = TweenManager::Find();
    // Without a manager there are no tweens to kill, so the answer is 0 and none is created.
    return manager ? manager->Kill(object, complete) : 0;
}

void Tweens::KillAll(bool complete) {
    if (TweenManager* manager = TweenManager::Find()) manager->KillAll(complete);
}

int Tweens::ActiveCount() {
    TweenManager* manager = TweenManager::Find();
    return manager ? manager->ActiveCount() : 0;
}

}  // namespace Engine
