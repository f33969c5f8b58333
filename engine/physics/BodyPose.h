#pragma once

// Rigid poses (position and rotation, no scale) as the physics layer composes them; internal to
// engine/physics.

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/physics/BulletMath.h"

namespace Engine::BulletMath {

struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

inline Pose operator*(const Pose& a, const Pose& b) {
    return {a.position + a.rotation * b.position, a.rotation * b.rotation};
}
inline Pose Inverse(const Pose& p) {
    glm::quat inverse = glm::inverse(p.rotation);
    return {inverse * -p.position, inverse};
}
/// `glm::inverse(q)` to the bit, without its four divisions when q has unit length exactly (as
/// the frames of most bodies do): dividing by 1 changes nothing.
inline glm::quat InverseOf(const glm::quat& q) {
    const float lengthSquared = glm::dot(q, q);
    return lengthSquared == 1.0f ? glm::conjugate(q) : glm::conjugate(q) / lengthSquared;
}

/// `frame * InverseOf(principal)` to the bit: a body's object rotation from its centre-of-mass
/// frame. Most bodies have an unturned principal frame, and multiplying by the identity changes
/// no component that is finite and not zero (a zero may change its sign, so it takes the product).
inline glm::quat ObjectRotation(const glm::quat& frame, const glm::quat& principal) {
    auto plain = [](float v) { return v != 0.0f && std::isfinite(v); };
    const bool unturned = principal.w == 1.0f && principal.x == 0.0f && principal.y == 0.0f && principal.z == 0.0f;
    if (unturned && plain(frame.w) && plain(frame.x) && plain(frame.y) && plain(frame.z)) return frame;
    return frame * InverseOf(principal);
}

inline btTransform ToBt(const Pose& p) { return ToBt(p.position, p.rotation); }
inline Pose ToPose(const btTransform& t) { return {ToGlm(t.getOrigin()), glm::normalize(ToGlm(t.getRotation()))}; }

inline Pose ObjectPose(const Transform* t) { return {t->position(), t->rotation()}; }
/// A collider's frame: its object's pose moved to the collider's (scaled) centre.
inline Pose ColliderPose(const Transform* t, const glm::vec3& localCenter) {
    glm::quat rotation = t->rotation();
    return {t->position() + rotation * (localCenter * t->lossyScale()), rotation};
}

/// The world scale shapes are built for: absolute, and never zero or non-finite.
inline glm::vec3 AbsoluteScale(const Transform* transform) {
    glm::vec3 s = glm::abs(transform->lossyScale());
    for (int i = 0; i < 3; ++i)
        if (!(s[i] > 1e-6f) || !std::isfinite(s[i])) s[i] = 1e-6f;
    return s;
}

}  // namespace Engine::BulletMath
