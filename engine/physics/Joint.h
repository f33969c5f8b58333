#pragma once

#include <cfloat>
#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Enum.h"
#include "engine/core/Ref.h"

class btGeneric6DofSpring2Constraint;

namespace Engine {

class PhysicsWorld;
class RigidBody;

/// An angular or linear limit: degrees for angles, world units for distances.
struct SoftJointLimit {
    float limit = 0.0f;
    float bounciness = 0.0f;  ///< 0..1, how much the joint bounces back at the limit

    void Describe(Fields& f);
};

enum class ConfigurableJointMotion { Locked, Limited, Free };

/// Ties the `RigidBody` on its own object to `connectedBody` (or to a fixed point in the world
/// when that is empty) with a Bullet 6-DOF constraint. The pose both bodies have when the joint
/// first connects is its rest pose. The joint frame sits at `anchor` (local to this object) with
/// its X along `axis` and its Y along the secondary axis.
///
/// Destroying or disabling the joint removes the constraint at once. A joint whose constraint
/// takes more than `breakForce` (N) or `breakTorque` (N·m) in a step breaks: the constraint goes
/// and the component is destroyed at the end of that step. FLT_MAX means unbreakable.
class Joint : public Component {
public:
    ~Joint() override;

    // Settings shared by every joint, in declaration order.
    Ref<RigidBody> connectedBody;
    glm::vec3 anchor{0.0f};
    glm::vec3 axis{1.0f, 0.0f, 0.0f};
    bool autoConfigureConnectedAnchor = true;
    glm::vec3 connectedAnchor{0.0f};  ///< local to the connected body's object; used when not auto-configured
    float breakForce = FLT_MAX;
    float breakTorque = FLT_MAX;
    bool enableCollision = false;

    /// Re-reads the settings: call after changing them on a live joint.
    void Reconnect();
    /// True while the constraint is in the simulation.
    bool IsConnected() const { return constraint != nullptr; }

    void OnEnable() override;
    void OnDisable() override;

protected:
    Joint();
    void DescribeBase(Fields& f);
    virtual glm::vec3 SecondaryAxis() const = 0;
    /// Limits in the joint frame (X twist, then Y, then Z).
    virtual void ConfigureLimits(btGeneric6DofSpring2Constraint& c) const = 0;

private:
    friend class PhysicsWorld;

    PhysicsWorld* physics = nullptr;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    RigidBody* bodyA = nullptr;  ///< bodies the constraint was built for
    RigidBody* bodyB = nullptr;
    glm::vec3 framePositionA{0.0f}, framePositionB{0.0f};  ///< joint frame in each object's frame (rest pose)
    glm::quat frameRotationA{1.0f, 0.0f, 0.0f, 0.0f}, frameRotationB{1.0f, 0.0f, 0.0f, 0.0f};
    bool framesKnown = false;
    bool dirty = false;
    bool broken = false;
};

/// A joint with a motion setting for each linear and angular axis (locked, limited or free).
class ConfigurableJoint final : public Joint {
public:
    glm::vec3 secondaryAxis{0.0f, 1.0f, 0.0f};
    ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
    SoftJointLimit linearLimit;                ///< distance from rest on each limited linear axis
    SoftJointLimit lowAngularXLimit;           ///< degrees, at or below 0
    SoftJointLimit highAngularXLimit;          ///< degrees, at or above 0
    SoftJointLimit angularYLimit;              ///< ± degrees
    SoftJointLimit angularZLimit;              ///< ± degrees

    void Describe(Fields& f) override;

protected:
    glm::vec3 SecondaryAxis() const override { return secondaryAxis; }
    void ConfigureLimits(btGeneric6DofSpring2Constraint& c) const override;
};

/// A ball joint for ragdoll limbs: no linear freedom, a twist range about `axis` and two swing
/// ranges about the swing axis and the axis perpendicular to both.
class CharacterJoint final : public Joint {
public:
    glm::vec3 swingAxis{0.0f, 1.0f, 0.0f};
    SoftJointLimit lowTwistLimit{-20.0f};
    SoftJointLimit highTwistLimit{70.0f};
    SoftJointLimit swing1Limit{40.0f};
    SoftJointLimit swing2Limit{40.0f};

    void Describe(Fields& f) override;

protected:
    glm::vec3 SecondaryAxis() const override { return swingAxis; }
    void ConfigureLimits(btGeneric6DofSpring2Constraint& c) const override;
};

}  // namespace Engine

ENGINE_ENUM(Engine::ConfigurableJointMotion, {Engine::ConfigurableJointMotion::Locked, "Locked"},
            {Engine::ConfigurableJointMotion::Limited, "Limited"}, {Engine::ConfigurableJointMotion::Free, "Free"});
