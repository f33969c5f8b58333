#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

/// Vector and rotation helpers in the conventions the game code uses: +Z forward, +Y up,
/// angles in degrees, Euler angles applied z, then x, then y.
namespace Engine::Math {

inline constexpr float kNormalizeEpsilon = 1e-5f;
inline constexpr float kDeg2Rad = 0.017453292519943295f;
inline constexpr float kRad2Deg = 57.29577951308232f;

inline constexpr glm::vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr glm::vec3 kRight{1.0f, 0.0f, 0.0f};
inline const glm::quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};

/// Unit vector, or zero when the length is 1e-5 or less.
glm::vec3 Normalize(const glm::vec3& v);
glm::vec2 Normalize(const glm::vec2& v);
/// Length 1e-5 or less reads as zero.
glm::vec3 ClampMagnitude(const glm::vec3& v, float maxLength);

/// Rotation by `degrees` about `axis` (normalised here; a zero axis gives identity).
glm::quat AngleAxis(float degrees, const glm::vec3& axis);
/// z degrees about Z, then x about X, then y about Y (each about the world axes).
glm::quat Euler(float x, float y, float z);
glm::quat Euler(const glm::vec3& degrees);
/// The inverse of `Euler`, each angle in [0, 360).
glm::vec3 ToEuler(const glm::quat& q);
/// Rotation whose +Z points along `forward` and whose +Y is as close to `up` as possible.
/// A zero `forward` gives identity; `forward` parallel to `up` picks a stable perpendicular up.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = kUp);
/// Shortest rotation turning direction `from` into direction `to`.
glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to);
/// Spherical interpolation along the shorter arc; t clamped to [0, 1].
glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t);
glm::quat SlerpUnclamped(const glm::quat& a, const glm::quat& b, float t);
/// Angle in degrees between two rotations, 0..180.
float Angle(const glm::quat& a, const glm::quat& b);
/// Angle in degrees between two directions, 0..180 (0 when either is zero).
float Angle(const glm::vec3& from, const glm::vec3& to);
/// Signed angle in degrees from `from` to `to` about `axis`.
float SignedAngle(const glm::vec3& from, const glm::vec3& to, const glm::vec3& axis);
glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees);
glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistance);
glm::vec3 ProjectOnPlane(const glm::vec3& v, const glm::vec3& planeNormal);
glm::vec3 Reflect(const glm::vec3& direction, const glm::vec3& normal);

float Clamp01(float v);
float Lerp(float a, float b, float t);
float LerpUnclamped(float a, float b, float t);
float InverseLerp(float a, float b, float v);
/// Shortest signed difference between two angles in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
float MoveTowards(float current, float target, float maxDelta);
bool Approximately(float a, float b);

}  // namespace Engine::Math
