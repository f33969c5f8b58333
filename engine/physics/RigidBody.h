#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/physics/NativePool.h"
#include "engine/physics/PhysicsTypes.h"

class btRigidBody;
class btCollisionShape;
class btCompoundShape;

namespace Engine {

class Collider;
class Joint;
class PhysicsWorld;

/// A simulated body. Its colliders are the enabled, solid colliders on its object and below it
/// that have no nearer body; they form one compound shape whose mass `mass` is spread over them
/// by volume. Kinematic bodies are moved by code (`MovePosition`/`MoveRotation` carry what rests
/// on them); dynamic ones by the simulation, which writes their pose back to the transform after
/// every step.
///
/// A dynamic body without solid colliders is a point mass that falls and turns but touches
/// nothing (inertia of a solid ball of radius 0.5).
///
/// Bad input never reaches the simulation: a dynamic body with a mass of zero or less stays where
/// it is (static) with a warning; NaN velocities, forces and poses are refused with a warning and
/// leave the body unchanged.
class alignas(64) RigidBody final : public Component {
public:
    RigidBody();
    ~RigidBody() override;

    // Settings
    float mass() const { return bodyMass; }               ///< kg
    void SetMass(float value);
    float drag() const { return linearDrag; }             ///< linear damping, 1/s
    void SetDrag(float value);
    float angularDrag() const { return angularDamping; }  ///< angular damping, 1/s
    void SetAngularDrag(float value);
    bool useGravity() const { return gravityOn; }
    void SetUseGravity(bool value);
    bool isKinematic() const { return kinematic; }
    void SetIsKinematic(bool value);
    RigidbodyInterpolation interpolation() const { return interpolationMode; }
    void SetInterpolation(RigidbodyInterpolation value);
    CollisionDetectionMode collisionDetectionMode() const { return detectionMode; }
    void SetCollisionDetectionMode(CollisionDetectionMode value);
    RigidbodyConstraints constraints() const { return motionLocks; }
    void SetConstraints(RigidbodyConstraints value);
    float maxAngularVelocity() const { return angularSpeedCap; }  ///< rad/s, applied every step
    void SetMaxAngularVelocity(float value);

    // State
    glm::vec3 velocity() const;           ///< of the centre of mass, m/s
    void SetVelocity(const glm::vec3& value);
    glm::vec3 angularVelocity() const;    ///< world axis times rad/s
    void SetAngularVelocity(const glm::vec3& value);
    /// Pose of the object as the simulation has it (a pending `MovePosition` target included).
    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 worldCenterOfMass() const;
    /// Velocity of the body's material at a world point (linear plus angular part), m/s.
    glm::vec3 GetPointVelocity(const glm::vec3& worldPoint) const;
    bool IsSleeping() const;
    void WakeUp();
    /// Starts fetching what the state getters and force calls read (this component and its Bullet
    /// body) into the cache and changes nothing: a loop over many bodies asks for all of them
    /// first, so their memory arrives together rather than one wait per body.
    void Prefetch() const;

    /// Kinematic move to a world pose during the next step: bodies resting on it are carried.
    /// On a dynamic body it places the body there at the next step and keeps its velocity.
    void MovePosition(const glm::vec3& target);
    void MoveRotation(const glm::quat& target);

    /// See `ForceMode` for when each mode takes effect. Kinematic bodies ignore forces.
    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    /// The force at a world point: it also turns the body about its centre of mass.
    /// Acceleration and VelocityChange scale by the mass here (the linear part ignores mass; the
    /// turning part still uses the inertia, as a push at a point must).
    void AddForceAtPosition(const glm::vec3& force, const glm::vec3& position, ForceMode mode = ForceMode::Force);
    /// A push away from `position`, applied at the body's centre of mass along the line from the
    /// explosion centre (lowered by `upwardsModifier`) to it. It falls off linearly with the
    /// distance from the centre to the body's nearest collider surface and is zero beyond
    /// `radius`; a radius of zero or less pushes at full strength at any distance.
    void AddExplosionForce(float explosionForce, const glm::vec3& position, float radius, float upwardsModifier = 0.0f,
                           ForceMode mode = ForceMode::Force);

    void Describe(Fields& f) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend class BodyList;
    friend class Joint;

    /// The Bullet body, rebuilt first if anything changed; null while not registered.
    btRigidBody* Native() const;
    bool IsSimulated() const;  ///< registered, dynamic and not held static
    void MarkDirty();
    bool RefuseNonFinite(const glm::vec3& value, const char* what) const;

    // What the write-back reads of every body each step sits together at the front (two of the
    // settings among it): in a crowd each line of it is a fetch from memory.
    bool inWorld = false;
    bool heldStatic = false;           ///< bad setup: kept out of the simulation
    bool movedThisStep = false;        ///< kinematic move applied in the current step
    bool kinematic = false;
    RigidbodyInterpolation interpolationMode = RigidbodyInterpolation::None;
    unsigned syncedStamp = ~0u;
    glm::vec3 principalPosition{0.0f};           ///< body frame relative to the object frame
    glm::quat principalRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 previousPosition{0.0f}, currentPosition{0.0f};  ///< object poses of the last two steps
    glm::quat previousRotation{1.0f, 0.0f, 0.0f, 0.0f}, currentRotation{1.0f, 0.0f, 0.0f, 0.0f};
    /// `position()` and `rotation()` as the last write-back computed them from the native pose;
    /// they stand while `steppedAt` equals its world's `PhysicsWorld::poseEpoch` (0 once anything
    /// else wrote the native pose).
    glm::vec3 steppedPosition{0.0f};
    glm::quat steppedRotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::uint64_t steppedAt = 0;

    // Settings, in declaration order.
    float bodyMass = 1.0f;
    float linearDrag = 0.0f;
    float angularDamping = 0.05f;
    bool gravityOn = true;
    CollisionDetectionMode detectionMode = CollisionDetectionMode::Discrete;
    RigidbodyConstraints motionLocks = RigidbodyConstraints::None;
    float angularSpeedCap = 7.0f;

    // Run-time state, owned by the PhysicsWorld.
    PhysicsWorld* physics = nullptr;
    NativeBody native;
    std::unique_ptr<btCollisionShape> ownShape;  ///< compound or empty shape; single parts use the collider's
    std::vector<Collider*> parts;                ///< compound child index -> collider
    glm::vec3 moveTarget{0.0f};
    glm::quat rotateTarget{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 preStepVelocity{0.0f}, preStepAngularVelocity{0.0f}, preStepCenter{0.0f};
    LayerMaskBits layerBits = 0;       ///< layers of its parts
    LayerMaskBits collidesWith = 0;    ///< layers at least one part collides with
    float ccdRadius = 0.0f;
    int depth = -1;                    ///< in the hierarchy; -1 until the next sort computes it
    int attachedColliders = 0;         ///< colliders whose `attached` is this body
    bool uniformFilter = true;         ///< every part has the same layer and excluded layers
    bool hasMoveTarget = false;
    bool hasRotateTarget = false;
    bool shownAsleep = false;          ///< extrapolated, asleep, and its transform shows where it rests
    bool dirty = false;
};

}  // namespace Engine
