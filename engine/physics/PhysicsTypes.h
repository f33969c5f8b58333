#pragma once

#include <cstdint>
#include <limits>

#include <glm/glm.hpp>

#include "engine/core/Enum.h"
#include "engine/physics/LayerMask.h"

namespace Engine {

class Collider;
class RigidBody;
class Transform;

/// How `RigidBody::AddForce` and its relatives apply a vector.
///
/// When each takes effect:
/// - `Force` (newtons) and `Acceleration` (m/s², mass ignored) accumulate and are integrated over
///   the next physics step only, then cleared. Added in a contact report, they act in the step
///   that follows it.
/// - `Impulse` (N·s) and `VelocityChange` (m/s, mass ignored) change the velocity at once: the
///   new velocity reads back immediately and the next step starts from it.
/// The torque forms follow the same rule; `Acceleration` and `VelocityChange` torques ignore
/// the inertia tensor as well as the mass.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

/// Discrete checks overlaps at the end of each step only, so a small fast body can pass a thin
/// wall between two steps. The three continuous modes all switch on swept-sphere motion clamping
/// (the sphere sized from the body's thinnest collider), so the body stops at the first surface
/// on its path and resolves the contact in the next step.
enum class CollisionDetectionMode { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };

/// Rendered pose between physics steps: none (the last step's pose), interpolated between the
/// last two steps, or extrapolated from the last step's velocity.
enum class RigidbodyInterpolation { None, Interpolate, Extrapolate };

/// Motion locks as bit flags, combined with `|`.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 1 << 1,
    FreezePositionY = 1 << 2,
    FreezePositionZ = 1 << 3,
    FreezeRotationX = 1 << 4,
    FreezeRotationY = 1 << 5,
    FreezeRotationZ = 1 << 6,
    FreezePosition = (1 << 1) | (1 << 2) | (1 << 3),
    FreezeRotation = (1 << 4) | (1 << 5) | (1 << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) == static_cast<int>(flag);
}

/// Whether a query reports trigger colliders: as the settings say (`queriesHitTriggers`),
/// never, or always.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// One hit of a ray or shape cast. Valid until the next query or physics step: the pointers are
/// not kept alive by the hit.
struct RaycastHit {
    glm::vec3 point{0.0f};     ///< world point of contact
    glm::vec3 normal{0.0f};    ///< world surface normal at the point, facing the caster
    float distance = 0.0f;     ///< along the cast direction from its origin, world units
    Collider* collider = nullptr;
    RigidBody* rigidbody = nullptr;  ///< the collider's attached body, null for static colliders

    Transform* transform() const;
};

}  // namespace Engine

ENGINE_ENUM(Engine::ForceMode, {Engine::ForceMode::Force, "Force"}, {Engine::ForceMode::Acceleration, "Acceleration"},
            {Engine::ForceMode::Impulse, "Impulse"}, {Engine::ForceMode::VelocityChange, "VelocityChange"});
ENGINE_ENUM(Engine::CollisionDetectionMode, {Engine::CollisionDetectionMode::Discrete, "Discrete"},
            {Engine::CollisionDetectionMode::Continuous, "Continuous"},
            {Engine::CollisionDetectionMode::ContinuousDynamic, "ContinuousDynamic"},
            {Engine::CollisionDetectionMode::ContinuousSpeculative, "ContinuousSpeculative"});
ENGINE_ENUM(Engine::RigidbodyInterpolation, {Engine::RigidbodyInterpolation::None, "None"},
            {Engine::RigidbodyInterpolation::Interpolate, "Interpolate"},
            {Engine::RigidbodyInterpolation::Extrapolate, "Extrapolate"});
ENGINE_ENUM(Engine::QueryTriggerInteraction, {Engine::QueryTriggerInteraction::UseGlobal, "UseGlobal"},
            {Engine::QueryTriggerInteraction::Ignore, "Ignore"}, {Engine::QueryTriggerInteraction::Collide, "Collide"});
