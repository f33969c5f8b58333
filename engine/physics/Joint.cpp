/*
 * Turns joint settings into Bullet 6-DOF constraints and removes them again. Enabling a joint
 * registers it with its PhysicsWorld, and changed settings mark it dirty; RebuildJoint then drops
 * the old constraint, checks both bodies, works out the joint frames if they are not known, and
 * adds a new constraint whose limits come from the concrete joint class. The frames record the
 * rest pose, so they outlive a rebuild between the same two bodies and are taken afresh after
 * Reconnect or a change of body.
 */
#include "engine/physics/Joint.h"

#include <btBulletDynamicsCommon.h>
#include <glm/gtc/constants.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/DynamicsWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/resources/Fields.h"

namespace Engine {

using namespace BulletMath;

ENGINE_COMPONENT(ConfigurableJoint);
ENGINE_COMPONENT(CharacterJoint);

namespace {

float Radians(float degrees) { return degrees * glm::pi<float>() / 180.0f; }

/// Bullet reads lower > upper as a free axis and lower == upper as a locked one.
void SetAxis(btGeneric6DofSpring2Constraint& c, int index, ConfigurableJointMotion motion, float lower, float upper) {
    switch (motion) {
        case ConfigurableJointMotion::Locked: c.setLimit(index, 0.0f, 0.0f); break;
        // Sorting matters because reversed limits would read as a free axis: 70 and -20 become -20
        // to 70. Two equal limits lock the axis.
        case ConfigurableJointMotion::Limited: c.setLimit(index, std::min(lower, upper), std::max(lower, upper)); break;
        case ConfigurableJointMotion::Free: c.setLimit(index, 1.0f, -1.0f); break;
    }
}

}  // namespace

void SoftJointLimit::Describe(Fields& f) {
    f("limit", limit);
    f("bounciness", bounciness);
}

Joint::Joint() = default;

Joint::~Joint() {
    if (physics) physics->Unregister(this);
}

void Joint::Reconnect() {
    // Forgetting the frames makes the bodies' pose at the next rebuild the new rest pose. Clearing
    // `broken` is needed too, or RebuildJoint would return early.
    framesKnown = false;
    broken = false;
    if (physics) physics->MarkDirty(this);
}

void Joint::OnEnable() { PhysicsWorld::Of(*world()).Register(this); }

void Joint::OnDisable() {
    if (physics) physics->Unregister(this);
}

void Joint::DescribeBase(Fields& f) {
    f("connectedBody", connectedBody);
    f("anchor", anchor);
    f("axis", axis);
    f("autoConfigureConnectedAnchor", autoConfigureConnectedAnchor);
    f("connectedAnchor", connectedAnchor);
    f("breakForce", breakForce);
    f("breakTorque", breakTorque);
    f("enableCollision", enableCollision);
    // Writing the fields out leaves a live joint and its rest pose alone.
    if (f.IsReading()) Reconnect();
}

void ConfigurableJoint::Describe(Fields& f) {
    DescribeBase(f);
    f("secondaryAxis", secondaryAxis);
    f("xMotion", xMotion);
    f("yMotion", yMotion);
    f("zMotion", zMotion);
    f("angularXMotion", angularXMotion);
    f("angularYMotion", angularYMotion);
    f("angularZMotion", angularZMotion);
    f("linearLimit", linearLimit);
    f("lowAngularXLimit", lowAngularXLimit);
    f("highAngularXLimit", highAngularXLimit);
    f("angularYLimit", angularYLimit);
    f("angularZLimit", angularZLimit);
}

void ConfigurableJoint::ConfigureLimits(btGeneric6DofSpring2Constraint& c) const {
    // The sign of the limit is ignored and the range is symmetric, so 0.5 and -0.5 both allow -0.5
    // to 0.5. A limit of 0 on a Limited axis locks it.
    float reach = std::abs(linearLimit.limit);
    SetAxis(c, 0, xMotion, -reach, reach);
    SetAxis(c, 1, yMotion, -reach, reach);
    SetAxis(c, 2, zMotion, -reach, reach);
    SetAxis(c, 3, angularXMotion, Radians(lowAngularXLimit.limit), Radians(highAngularXLimit.limit));
    SetAxis(c, 4, angularYMotion, -Radians(std::abs(angularYLimit.limit)), Radians(std::abs(angularYLimit.limit)));
    SetAxis(c, 5, angularZMotion, -Radians(std::abs(angularZLimit.limit)), Radians(std::abs(angularZLimit.limit)));
    // Bullet takes one bounce value per axis, so the larger of the two ends serves both.
    c.setBounce(3, std::max(lowAngularXLimit.bounciness, highAngularXLimit.bounciness));
    c.setBounce(4, angularYLimit.bounciness);
    c.setBounce(5, angularZLimit.bounciness);
}

void CharacterJoint::Describe(Fields& f) {
    DescribeBase(f);
    f("swingAxis", swingAxis);
    f("lowTwistLimit", lowTwistLimit);
    f("highTwistLimit", highTwistLimit);
    f("swing1Limit", swing1Limit);
    f("swing2Limit", swing2Limit);
}

void CharacterJoint::ConfigureLimits(btGeneric6DofSpring2Constraint& c) const {
    // Equal limits lock all three linear axes, which leaves only rotation about the anchor. The
    // default twist of -20 to 70 degrees becomes about -0.35 to 1.22 radians.
    for (int i = 0; i < 3; ++i) c.setLimit(i, 0.0f, 0.0f);
    SetAxis(c, 3, ConfigurableJointMotion::Limited, Radians(lowTwistLimit.limit), Radians(highTwistLimit.limit));
    SetAxis(c, 4, ConfigurableJointMotion::Limited, -Radians(std::abs(swing1Limit.limit)), Radians(std::abs(swing1Limit.limit)));
    SetAxis(c, 5, ConfigurableJointMotion::Limited, -Radians(std::abs(swing2Limit.limit)), Radians(std::abs(swing2Limit.limit)));
    c.setBounce(3, std::max(lowTwistLimit.bounciness, highTwistLimit.bounciness));
    c.setBounce(4, swing1Limit.bounciness);
    c.setBounce(5, swing2Limit.bounciness);
}

// --- PhysicsWorld's side ---------------------------------------------------------------------

void PhysicsWorld::RemoveConstraint(Joint* joint) {
    if (!joint->constraint) return;
    // The dynamics world holds a plain pointer, so the constraint leaves it before `reset` frees
    // it.
    dynamics->removeConstraint(joint->constraint.get());
    // A sleeping body would otherwise stay hanging where the joint had held it.
    if (joint->bodyA && joint->bodyA->native) joint->bodyA->native->activate(true);
    if (joint->bodyB && joint->bodyB->native) joint->bodyB->native->activate(true);
    joint->constraint.reset();
}

void PhysicsWorld::DetachJointsOf(RigidBody* body) {
    for (Joint* joint : joints)
        if (joint->bodyA == body || joint->bodyB == body) {
            RemoveConstraint(joint);
            // Clearing both pointers leaves none to a body that may go away. It also makes the
            // next RebuildJoint see a different body, so the rest pose is measured again.
            joint->bodyA = joint->bodyB = nullptr;
            MarkDirty(joint);
        }
}

void PhysicsWorld::RebuildJoint(Joint* joint) {
    // The old constraint goes first, so each early return below leaves the joint unconnected.
    RemoveConstraint(joint);
    if (joint->physics != this || joint->broken) return;
    GameObject* self = joint->gameObject();
    RigidBody* a = self->GetComponent<RigidBody>();
    if (!a) {
        Log::Warning(self, "[Physics] " + joint->TypeName() + " on '" + self->name +
                               "' needs a RigidBody on the same object; it does nothing");
        return;
    }
    RigidBody* b = joint->connectedBody.get();
    // A connected body that was destroyed leaves the joint inert, not pinned to the world.
    if (!b && joint->connectedBody.Identity()) return;
    if (b == a) {
        Log::Warning(self, "[Physics] " + joint->TypeName() + " on '" + self->name + "' is connected to its own body; ignored");
        return;
    }
    // Waits until both bodies are in the simulation; their rebuild marks the joint again.
    if (a->physics != this || !a->inWorld || (b && (b->physics != this || !b->inWorld))) return;

    // `bodyA` and `bodyB` still name the previous build's bodies here. If they match, the stored
    // frames are kept, so a rebuild while the joint is stretched does not make that stretch the
    // new rest pose.
    if (!joint->framesKnown || joint->bodyA != a || joint->bodyB != b) {
        const Transform* ta = a->transform();
        glm::quat rotationA = ta->rotation();
        glm::vec3 anchorWorld = ta->TransformPoint(joint->anchor);
        glm::vec3 x = rotationA * joint->axis;
        // An axis of near-zero length cannot be normalized, so the object's own X axis stands in.
        x = glm::length(x) > 1e-6f ? glm::normalize(x) : rotationA * glm::vec3(1.0f, 0.0f, 0.0f);
        glm::vec3 secondary = rotationA * joint->SecondaryAxis();
        glm::vec3 z = glm::cross(x, secondary);
        // A secondary axis parallel to X gives no plane, so world up is used, or world X when the
        // axis is nearly vertical. For x = (0,1,0) the fallback gives z = (0,0,-1) and y =
        // (1,0,0).
        if (glm::length(z) < 1e-6f) z = glm::cross(x, std::abs(x.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0));
        z = glm::normalize(z);
        // Y is recomputed from Z and X, so the frame is orthonormal even when the secondary axis
        // is not perpendicular to the axis.
        glm::vec3 y = glm::cross(z, x);
        glm::quat frameWorld = glm::quat_cast(glm::mat3(x, y, z));
        // Only position and rotation are undone, not scale, so the offset stays in world units as
        // Bullet expects.
        joint->framePositionA = glm::inverse(rotationA) * (anchorWorld - ta->position());
        joint->frameRotationA = glm::inverse(rotationA) * frameWorld;
        // By default both frames share one world point and the joint starts with no error. An
        // explicit connected anchor may lie elsewhere, and the constraint then pulls the two
        // points together unless its linear axes allow the gap.
        glm::vec3 otherAnchor = anchorWorld;
        if (!joint->autoConfigureConnectedAnchor)
            otherAnchor = b ? b->transform()->TransformPoint(joint->connectedAnchor) : joint->connectedAnchor;
        if (b) {
            glm::quat rotationB = b->transform()->rotation();
            joint->framePositionB = glm::inverse(rotationB) * (otherAnchor - b->transform()->position());
            joint->frameRotationB = glm::inverse(rotationB) * frameWorld;
        } else {
            // With no second body the other side is Bullet's fixed body, so its frame is kept in
            // world coordinates.
            joint->framePositionB = otherAnchor;
            joint->frameRotationB = frameWorld;
        }
        joint->framesKnown = true;
    }
    // Stored frames are relative to the object, while Bullet wants them relative to the body's
    // principal frame. With a principal position of (0,1,0) and no rotation, an anchor at
    // (0,1.5,0) becomes (0,0.5,0). Doing this at each build lets the principal frame change
    // without losing the rest pose.
    auto inBodyFrame = [](const RigidBody* body, const glm::vec3& position, const glm::quat& rotation) {
        glm::quat inverse = glm::inverse(body->principalRotation);
        return ToBt(inverse * (position - body->principalPosition), inverse * rotation);
    };
    btTransform frameA = inBodyFrame(a, joint->framePositionA, joint->frameRotationA);
    btTransform frameB = b ? inBodyFrame(b, joint->framePositionB, joint->frameRotationB)
                           : ToBt(joint->framePositionB, joint->frameRotationB);
    btRigidBody& other = b ? *b->native : btTypedConstraint::getFixedBody();
    joint->constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*a->native, other, frameA, frameB, RO_XYZ);
    joint->ConfigureLimits(*joint->constraint);
    float limit = std::min(joint->breakForce, joint->breakTorque);
    // Bullet compares an impulse, so the limit is multiplied by the step length: 500 over a 0.02 s
    // step gives 10. There is one threshold per constraint, so the smaller limit is used, and a
    // negative one counts as 0. With both at FLT_MAX, Bullet's default is left in place.
    if (limit < FLT_MAX) joint->constraint->setBreakingImpulseThreshold(std::max(0.0f, limit) * stepLength);
    // Bullet's flag disables collisions between the linked bodies, hence the negation.
    dynamics->addConstraint(joint->constraint.get(), !joint->enableCollision);
    joint->bodyA = a;
    joint->bodyB = b;
    a->native->activate(true);
    if (b) b->native->activate(true);
}

}  // namespace Engine
