#include "game/ragdoll/LogQuaternion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Math.h"

namespace PIDMethod {

namespace {

// Single-precision constants; the walker's tuned gains assume exactly these.
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kRadToDeg = 57.29578f;
/// Below the smallest positive float, i.e. exactly zero.
constexpr float kTiny = std::numeric_limits<float>::denorm_min();
constexpr float kAxisEpsilon = 1e-5f;

glm::vec3 UnitOrZero(const glm::vec3& v) {
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > kAxisEpsilon ? v / length : glm::vec3(0.0f);
}

}  // namespace

LogQuaternion::LogQuaternion(const glm::quat& q) {
    float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    glm::quat unit = n < kTiny ? Engine::Math::kIdentity : glm::quat(q.w / n, q.x / n, q.y / n, q.z / n);
    float theta = 0.0f;
    glm::vec3 axis{0.0f};
    QuaternionToThetaAxis(unit, theta, axis);
    inner = axis * (theta * 0.5f);
}

void LogQuaternion::QuaternionToThetaAxis(const glm::quat& q, float& theta, glm::vec3& axis) {
    theta = std::acos(std::clamp(q.w, -1.0f, 1.0f));
    if (theta < kTiny) {
        axis = glm::vec3(0.0f);
        return;
    }
    // A negative w is the same rotation the other way round: a negative half-angle about the
    // same axis, which is the shorter arc.
    if (theta > kHalfPi) theta -= kPi;
    axis = UnitOrZero(glm::vec3(q.x, q.y, q.z));
}

void LogQuaternion::ToAngleAxis(float& angle, glm::vec3& axis) const {
    float m = std::sqrt(inner.x * inner.x + inner.y * inner.y + inner.z * inner.z) * kRadToDeg;
    angle = 2.0f * m;
    axis = m < kTiny ? glm::vec3(0.0f) : UnitOrZero(inner);
}

glm::quat LogQuaternion::ToQuaternion() const {
    float angle = 0.0f;
    glm::vec3 axis{0.0f};
    ToAngleAxis(angle, axis);
    return Engine::Math::AngleAxis(angle, axis);
}

}  // namespace PIDMethod
