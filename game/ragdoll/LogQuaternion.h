#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace PIDMethod {

/// A rotation as a vector: the unit axis times a quarter of the shortest-arc angle in radians
/// (half of the half-angle). The identity is the zero vector, and q and −q give the same value
/// (but for an exact half turn, w = 0, which keeps the sign of its axis).
/// Values add, subtract and scale component-wise, which is what the walker's PID sums need.
struct LogQuaternion {
    glm::vec3 inner{0.0f};

    /// The identity (zero vector).
    LogQuaternion() = default;
    /// Normalises `q` first; a zero quaternion counts as the identity.
    explicit LogQuaternion(const glm::quat& q);
    /// A value with the given vector, e.g. a PID output to be read back as an angle and axis.
    static LogQuaternion FromInner(const glm::vec3& inner) {
        LogQuaternion value;
        value.inner = inner;
        return value;
    }

    /// `angle` in degrees: twice |inner| in degrees, i.e. half the angle of the rotation this
    /// value was built from. `axis` is inner's direction, or zero for a (near) zero value.
    void ToAngleAxis(float& angle, glm::vec3& axis) const;
    /// The rotation of `angle` degrees about `axis` from `ToAngleAxis`.
    glm::quat ToQuaternion() const;

    /// `theta` = half the rotation angle of the unit quaternion `q` in radians, negative for a
    /// negative w so that it describes the shorter arc, in (−π/2, π/2]; `axis` its unit axis, or
    /// zero when there is none.
    static void QuaternionToThetaAxis(const glm::quat& q, float& theta, glm::vec3& axis);
};

inline LogQuaternion operator+(const LogQuaternion& a, const LogQuaternion& b) {
    return LogQuaternion::FromInner(a.inner + b.inner);
}
inline LogQuaternion operator-(const LogQuaternion& a, const LogQuaternion& b) {
    return LogQuaternion::FromInner(a.inner - b.inner);
}
inline LogQuaternion operator*(const LogQuaternion& a, float k) { return LogQuaternion::FromInner(a.inner * k); }
inline LogQuaternion operator*(float k, const LogQuaternion& a) { return LogQuaternion::FromInner(k * a.inner); }
inline LogQuaternion operator/(const LogQuaternion& a, float k) { return LogQuaternion::FromInner(a.inner / k); }

}  // namespace PIDMethod
