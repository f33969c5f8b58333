/*
 * Keeps a body's settings, forwards state queries and pushes to its Bullet body, and queues pose
 * targets for the physics world. Most setters only store a value and report the body as dirty; the
 * next call that goes through Native() flushes such changes before using the Bullet body. Velocity
 * and force calls keep one order: refuse non-finite input, fetch Native(), check IsSimulated(),
 * apply, then wake the body. Enabling registers the body with its world, and disabling or
 * destroying it unregisters it; without a native body the getters return zero, false or the
 * transform's pose.
 */
#include "engine/physics/RigidBody.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/BodyPose.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/Fields.h"

namespace Engine {

using namespace BulletMath;

ENGINE_COMPONENT(RigidBody);

// Defined here, like the destructor, because ownShape is a unique_ptr to a Bullet type the header
// only forward-declares; destroying it needs the complete type.
RigidBody::RigidBody() = default;

RigidBody::~RigidBody() {
    if (physics) physics->Unregister(this);
}

void RigidBody::MarkDirty() {
    if (physics) physics->MarkDirty(this);
}

namespace {

// Kept out of line: the check runs in every force and velocity call, the warning almost never.
[[gnu::noinline, gnu::cold]] void WarnNonFinite(GameObject* object, const char* what) {
    Log::Warning(object, "[Physics] RigidBody on '" + object->name + "': " + what + " is not a finite vector; ignored");
}

}  // namespace

// Returns true when the value was refused, so callers leave at once, before a NaN can enter
// Bullet's velocity or force sums.
bool RigidBody::RefuseNonFinite(const glm::vec3& value, const char* what) const {
    if (IsFinite(value)) return false;
    WarnNonFinite(gameObject(), what);
    return true;
}

// Although const, this can flush pending changes, so even a getter may trigger that work. inWorld
// is read after the flush, so the answer reflects the updated state.
btRigidBody* RigidBody::Native() const {
    if (!physics) return nullptr;
    if (dirty) physics->FlushChanges();
    return inWorld ? native.get() : nullptr;
}

// Reads the flags without flushing. Callers therefore fetch Native() first and test this second.
bool RigidBody::IsSimulated() const { return physics && inWorld && !kinematic && !heldStatic; }

void RigidBody::SetMass(float value) {
    bodyMass = value;
    MarkDirty();
}

void RigidBody::SetDrag(float value) {
    linearDrag = value;
    MarkDirty();
}

void RigidBody::SetAngularDrag(float value) {
    angularDamping = value;
    MarkDirty();
}

void RigidBody::SetUseGravity(bool value) {
    if (gravityOn == value) return;
    gravityOn = value;
    MarkDirty();
}

void RigidBody::SetIsKinematic(bool value) {
    if (kinematic == value) return;
    kinematic = value;
    MarkDirty();
}

// Interpolation is not part of the Bullet body's setup here, so the body is not marked dirty.
void RigidBody::SetInterpolation(RigidbodyInterpolation value) { interpolationMode = value; }

void RigidBody::SetCollisionDetectionMode(CollisionDetectionMode value) {
    if (detectionMode == value) return;
    detectionMode = value;
    MarkDirty();
}

void RigidBody::SetConstraints(RigidbodyConstraints value) {
    if (motionLocks == value) return;
    motionLocks = value;
    MarkDirty();
}

// Infinity and NaN keep the old cap, and a negative value becomes 0.
void RigidBody::SetMaxAngularVelocity(float value) {
    angularSpeedCap = std::isfinite(value) ? std::max(0.0f, value) : angularSpeedCap;
}

glm::vec3 RigidBody::velocity() const {
    btRigidBody* body = Native();
    return body ? ToGlm(body->getLinearVelocity()) : glm::vec3(0.0f);
}

void RigidBody::SetVelocity(const glm::vec3& value) {
    if (RefuseNonFinite(value, "velocity")) return;
    btRigidBody* body = Native();
    if (!body || !IsSimulated()) return;
    // The factor scales each axis, so an axis with factor 0 gets no velocity. Setting a velocity
    // does not wake a sleeping Bullet body, hence the activate call.
    body->setLinearVelocity(ToBt(value) * body->getLinearFactor());
    body->activate(true);
}

glm::vec3 RigidBody::angularVelocity() const {
    btRigidBody* body = Native();
    return body ? ToGlm(body->getAngularVelocity()) : glm::vec3(0.0f);
}

void RigidBody::SetAngularVelocity(const glm::vec3& value) {
    if (RefuseNonFinite(value, "angular velocity")) return;
    btRigidBody* body = Native();
    if (!body || !IsSimulated()) return;
    body->setAngularVelocity(ToBt(value) * body->getAngularFactor());
    body->activate(true);
}

// A pending move target wins, so code reads back what it just asked for. Next comes the pose
// cached by the last write-back while its epoch still matches. Otherwise the pose is derived from
// Bullet's frame, which sits at the centre of mass: the principal offset, turned into world space,
// is subtracted to get back to the object's origin.
glm::vec3 RigidBody::position() const {
    if (hasMoveTarget) return moveTarget;
    btRigidBody* body = Native();
    if (!body) return transform()->position();
    if (steppedAt == physics->poseEpoch) return steppedPosition;
    const btTransform& frame = body->getWorldTransform();
    glm::quat objectRotation = ObjectRotation(ToGlm(frame.getRotation()), principalRotation);
    return ToGlm(frame.getOrigin()) - objectRotation * principalPosition;
}

glm::quat RigidBody::rotation() const {
    if (hasRotateTarget) return rotateTarget;
    btRigidBody* body = Native();
    if (!body) return transform()->rotation();
    if (steppedAt == physics->poseEpoch) return steppedRotation;
    return glm::normalize(ObjectRotation(ToGlm(body->getWorldTransform().getRotation()), principalRotation));
}

glm::vec3 RigidBody::worldCenterOfMass() const {
    btRigidBody* body = Native();
    return body ? ToGlm(body->getCenterOfMassPosition()) : transform()->position();
}

glm::vec3 RigidBody::GetPointVelocity(const glm::vec3& worldPoint) const {
    btRigidBody* body = Native();
    if (!body) return glm::vec3(0.0f);
    // Bullet expects an offset from the centre of mass along world axes and adds the spin's cross
    // product with it. Spin (0, 2, 0) at offset (1, 0, 0) adds (0, 0, -2).
    return ToGlm(body->getVelocityInLocalPoint(ToBt(worldPoint) - body->getCenterOfMassPosition()));
}

bool RigidBody::IsSleeping() const {
    btRigidBody* body = Native();
    return body && !body->isActive();
}

void RigidBody::WakeUp() {
    if (btRigidBody* body = Native()) body->activate(true);
}

void RigidBody::Prefetch() const {
    __builtin_prefetch(this);
    __builtin_prefetch(&inWorld);
    // Reads native directly instead of calling Native(), which could flush and so change state.
    const btRigidBody* body = native.get();
    if (!body) return;
    __builtin_prefetch(&body->getWorldTransform());
    __builtin_prefetch(&body->getWorldTransform().getOrigin());
    __builtin_prefetch(&body->getLinearVelocity());
    __builtin_prefetch(&body->getInvInertiaDiagLocal());
}

void RigidBody::MovePosition(const glm::vec3& target) {
    if (RefuseNonFinite(target, "MovePosition target")) return;
    // Only stored here; the pending flag tells the world that a target waits. Several calls before
    // it is consumed leave just the last target.
    moveTarget = target;
    hasMoveTarget = true;
    if (physics) physics->targetsPending = true;
}

void RigidBody::MoveRotation(const glm::quat& target) {
    // A quaternion of nearly zero length has no direction to normalise.
    if (!IsFinite(target) || glm::length(target) < 1e-6f) {
        Log::Warning(gameObject(), "[Physics] RigidBody on '" + gameObject()->name +
                                       "': MoveRotation target is not a finite rotation; ignored");
        return;
    }
    rotateTarget = glm::normalize(target);
    hasRotateTarget = true;
    if (physics) physics->targetsPending = true;
}

void RigidBody::AddForce(const glm::vec3& force, ForceMode mode) {
    if (RefuseNonFinite(force, "force")) return;
    btRigidBody* body = Native();
    if (!body || !IsSimulated()) return;
    btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force: body->applyCentralForce(f); break;
        // Bullet divides by mass, so multiplying first makes the result independent of it:
        // acceleration 3 on mass 2 becomes force 6, and 6 / 2 gives 3 again. Forces accumulate
        // until the step, while impulses change the velocity at once.
        case ForceMode::Acceleration: body->applyCentralForce(f * bodyMass); break;
        case ForceMode::Impulse: body->applyCentralImpulse(f); break;
        case ForceMode::VelocityChange: body->applyCentralImpulse(f * bodyMass); break;
    }
    body->activate(true);
}

void RigidBody::AddTorque(const glm::vec3& torque, ForceMode mode) {
    if (RefuseNonFinite(torque, "torque")) return;
    btRigidBody* body = Native();
    if (!body || !IsSimulated()) return;
    btVector3 t = ToBt(torque);
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
        // Scale by the world inertia so the inverse inertia Bullet applies cancels out.
        const btMatrix3x3& basis = body->getWorldTransform().getBasis();
        btVector3 inverse = body->getInvInertiaDiagLocal();
        btVector3 local = basis.transpose() * t;
        // The inertia is diagonal only in the body's own axes, so the torque is turned into them
        // and back. With inverse inertia 0.5, a wanted 3 becomes torque 6. An axis with inverse
        // inertia 0 cannot turn and gets 0 instead of a division by zero.
        for (int i = 0; i < 3; ++i) local[i] = inverse[i] > 0.0f ? local[i] / inverse[i] : 0.0f;
        t = basis * local;
    }
    switch (mode) {
        case ForceMode::Force:
        case ForceMode::Acceleration: body->applyTorque(t); break;
        case ForceMode::Impulse:
        case ForceMode::VelocityChange: body->applyTorqueImpulse(t); break;
    }
    body->activate(true);
}

void RigidBody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& point, ForceMode mode) {
    if (RefuseNonFinite(force, "force") || RefuseNonFinite(point, "force position")) return;
    btRigidBody* body = Native();
    if (!body || !IsSimulated()) return;
    btVector3 f = ToBt(force);
    btVector3 offset = ToBt(point) - body->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force: body->applyForce(f, offset); break;
        case ForceMode::Acceleration: body->applyForce(f * bodyMass, offset); break;
        case ForceMode::Impulse: body->applyImpulse(f, offset); break;
        case ForceMode::VelocityChange: body->applyImpulse(f * bodyMass, offset); break;
    }
    body->activate(true);
}

void RigidBody::AddExplosionForce(float explosionForce, const glm::vec3& center, float radius, float upwardsModifier,
                                  ForceMode mode) {
    if (!std::isfinite(explosionForce) || !std::isfinite(radius) || !std::isfinite(upwardsModifier) ||
        RefuseNonFinite(center, "explosion position"))
        return;
    btRigidBody* body = Native();
    if (!body || !IsSimulated()) return;
    glm::vec3 mid = ToGlm(body->getCenterOfMassPosition());
    // Starts from the centre of mass, so a body without colliders still has a distance; collider
    // surfaces can only shorten it.
    float distance = glm::length(mid - center);
    for (const Collider* part : parts) distance = std::min(distance, glm::length(part->ClosestPoint(center) - center));
    if (radius > 0.0f && distance > radius) return;
    // The return above keeps the factor between 0 and 1: force 100 with radius 10 at distance 4
    // gives 60.
    float strength = radius > 0.0f ? explosionForce * (1.0f - distance / radius) : explosionForce;
    // Lowering the centre tilts the push upwards. With the centre at the origin, the body at (3,
    // 0, 0) and a modifier of 4, away is (3, 4, 0) and the direction (0.6, 0.8, 0). If both points
    // coincide, the push goes straight up.
    glm::vec3 away = mid - (center - glm::vec3(0.0f, upwardsModifier, 0.0f));
    glm::vec3 direction = glm::length(away) > 1e-6f ? glm::normalize(away) : glm::vec3(0.0f, 1.0f, 0.0f);
    AddForce(direction * strength, mode);
}

void RigidBody::Describe(Fields& f) {
    f("mass", bodyMass);
    f("drag", linearDrag);
    f("angularDrag", angularDamping);
    f("useGravity", gravityOn);
    f("isKinematic", kinematic);
    f("interpolation", interpolationMode);
    f("collisionDetectionMode", detectionMode);
    f("constraints", motionLocks);
    f("maxAngularVelocity", angularSpeedCap);
    // Reading writes the fields directly, past the setters, so the change has to be reported here.
    if (f.IsReading()) MarkDirty();
}

void RigidBody::OnEnable() { PhysicsWorld::Of(*world()).Register(this); }

void RigidBody::OnDisable() {
    if (physics) physics->Unregister(this);
}

}  // namespace Engine
