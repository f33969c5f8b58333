#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

namespace Engine::Math {

glm::vec3 Normalize(const glm::vec3& v) {
    float length = glm::length(v);
    return length > kNormalizeEpsilon ? v / length : glm::vec3(0.0f);
}

glm::vec2 Normalize(const glm::vec2& v) {
    float length = glm::length(v);
    return length > kNormalizeEpsilon ? v / length : glm::vec2(0.0f);
}

glm::vec3 ClampMagnitude(const glm::vec3& v, float maxLength) {
    float length = glm::length(v);
    return length > maxLength && length > 0.0f ? v * (maxLength / length) : v;
}

glm::quat AngleAxis(float degrees, const glm::vec3& axis) {
    glm::vec3 unit = Normalize(axis);
    if (unit == glm::vec3(0.0f)) return kIdentity;
    float half = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(half);
    return glm::quat(std::cos(half), unit.x * s, unit.y * s, unit.z * s);
}

glm::quat Euler(float x, float y, float z) {
    return AngleAxis(y, kUp) * AngleAxis(x, kRight) * AngleAxis(z, kForward);
}

glm::quat Euler(const glm::vec3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }

namespace {
float WrapDegrees(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f) wrapped += 360.0f;
    if (wrapped >= 360.0f) wrapped -= 360.0f;
    return wrapped;
}
}  // namespace

glm::vec3 ToEuler(const glm::quat& q) {
    // R = Ry * Rx * Rz. In glm's column-major m[column][row]: m[2][1] = -sin x,
    // (m[2][0], m[2][2]) = cos x * (sin y, cos y), (m[0][1], m[1][1]) = cos x * (sin z, cos z).
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    float sinX = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sinX);
    float y, z;
    if (std::abs(sinX) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the roll into yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {WrapDegrees(x * kRad2Deg), WrapDegrees(y * kRad2Deg), WrapDegrees(z * kRad2Deg)};
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
    glm::vec3 f = Normalize(forward);
    if (f == glm::vec3(0.0f)) return kIdentity;
    glm::vec3 r = glm::cross(up, f);
    if (glm::length(r) <= kNormalizeEpsilon) {
        // Looking along `up`: take the world up instead where it can serve, and when looking
        // straight up or down keep +X as the right axis, so the result is a pure pitch (the limit
        // of looking nearly up or down from the +Z side) rather than one with a half turn of roll.
        r = glm::cross(kUp, f);
        if (glm::length(r) <= kNormalizeEpsilon) r = kRight;
    }
    r = glm::normalize(r);
    glm::vec3 u = glm::cross(f, r);
    glm::mat3 basis(r, u, f);  // columns: images of +X, +Y, +Z
    return glm::normalize(glm::quat_cast(basis));
}

glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to) {
    glm::vec3 a = Normalize(from), b = Normalize(to);
    if (a == glm::vec3(0.0f) || b == glm::vec3(0.0f)) return kIdentity;
    // The angle from atan2(|a x b|, a . b) stays accurate right up to the opposite direction,
    // where 1 + a . b alone loses its digits.
    glm::vec3 c = glm::cross(a, b);
    float sine = glm::length(c), cosine = glm::dot(a, b);
    if (sine <= 1e-6f) {
        if (cosine > 0.0f) return kIdentity;
        // Opposite: any half turn about a perpendicular axis is a shortest rotation.
        glm::vec3 axis = glm::cross(kRight, a);
        if (glm::length(axis) <= kNormalizeEpsilon) axis = glm::cross(kUp, a);
        return AngleAxis(180.0f, axis);
    }
    float half = 0.5f * std::atan2(sine, cosine);
    return glm::normalize(glm::quat(std::cos(half), c * (std::sin(half) / sine)));
}

glm::quat SlerpUnclamped(const glm::quat& a, const glm::quat& b, float t) {
    glm::quat end = glm::dot(a, b) < 0.0f ? -b : b;
    float cosTheta = glm::dot(a, end);
    if (cosTheta > 1.0f - 1e-6f) return glm::normalize(a + (end - a) * t);
    float theta = std::acos(std::clamp(cosTheta, -1.0f, 1.0f));
    float s = std::sin(theta);
    return glm::normalize(a * (std::sin((1.0f - t) * theta) / s) + end * (std::sin(t * theta) / s));
}

glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }

float Angle(const glm::quat& a, const glm::quat& b) {
    float d = std::min(std::abs(glm::dot(a, b)), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

float Angle(const glm::vec3& from, const glm::vec3& to) {
    float denominator = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denominator < 1e-15f) return 0.0f;
    return std::acos(std::clamp(glm::dot(from, to) / denominator, -1.0f, 1.0f)) * kRad2Deg;
}

float SignedAngle(const glm::vec3& from, const glm::vec3& to, const glm::vec3& axis) {
    float angle = Angle(from, to);
    return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -angle : angle;
}

glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistance) {
    glm::vec3 delta = target - current;
    float distance = glm::length(delta);
    if (distance <= maxDistance || distance == 0.0f) return target;
    return current + delta / distance * maxDistance;
}

glm::vec3 ProjectOnPlane(const glm::vec3& v, const glm::vec3& planeNormal) {
    float sqrLength = glm::dot(planeNormal, planeNormal);
    if (sqrLength < 1e-15f) return v;
    return v - planeNormal * (glm::dot(v, planeNormal) / sqrLength);
}

glm::vec3 Reflect(const glm::vec3& direction, const glm::vec3& normal) {
    return direction - 2.0f * glm::dot(direction, normal) * normal;
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }

float DeltaAngle(float current, float target) {
    float delta = std::fmod(target - current, 360.0f);
    if (delta < 0.0f) delta += 360.0f;
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

bool Approximately(float a, float b) {
    return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 1e-45f * 8.0f);
}

}  // namespace Engine::Math
