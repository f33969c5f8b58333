#pragma once

// How a rigid body is made for Bullet: a plain description read from the component and its
// colliders, the shape built from it, and the Bullet settings it gives. Internal to
// engine/physics; the PhysicsWorld reads the description and stores the result.

#include <memory>
#include <vector>

#include "engine/physics/BodyPose.h"
#include "engine/physics/PhysicsTypes.h"

namespace Engine {

class Collider;

// Bullet multiplies the two frictions of a contact; each surface gets √0.6 so that two default
// surfaces meet at 0.6, the usual default material.
inline constexpr float kFriction = 0.7745967f;

/// One solid collider of a body, as the body is built.
struct BodyPartDescription {
    Collider* collider = nullptr;
    btCollisionShape* shape = nullptr;  ///< the collider's own shape
    BulletMath::Pose frame;             ///< the collider's frame relative to the body's object
    float volume = 0.0f;                ///< at the collider's world scale; spreads the mass
};

/// Everything a rebuild makes a body from.
struct BodyDescription {
    std::vector<BodyPartDescription> parts;  ///< in hierarchy order: compound child index -> collider
    BulletMath::Pose object;                 ///< the body's object in the world
    float mass = 0.0f;                       ///< kg; 0 when the body is not simulated
    bool simulated = false;                  ///< dynamic and not held static
    float ccdRadius = 0.0f;                  ///< smallest inner radius of the parts, 0 without any
    bool continuous = false;                 ///< continuous collision detection is on
    float linearDrag = 0.0f;
    float angularDrag = 0.0f;
    RigidbodyConstraints locks = RigidbodyConstraints::None;
    bool useGravity = true;
};

/// The collision shape a description gives, with the body frame it is centred on.
struct BodyShape {
    std::unique_ptr<btCollisionShape> owned;  ///< compound or empty shape; a single part's is its collider's
    btCollisionShape* shape = nullptr;
    BulletMath::Pose principal;               ///< the body frame relative to the object frame
    btVector3 inertia{0.0f, 0.0f, 0.0f};
};

/// One part: its own shape at its frame. Several: a compound centred on the principal axes, mass
/// spread by volume. None: an empty shape with the inertia of a solid ball of radius 0.5.
BodyShape BuildBodyShape(const BodyDescription& body);

/// Gives a Bullet body its shape, mass, pose at the principal frame, material, damping, motion
/// locks, continuous detection and gravity. It must be out of the dynamics world.
void ConfigureNativeBody(btRigidBody& native, const BodyDescription& body, const BodyShape& shape,
                         const glm::vec3& gravity);

}  // namespace Engine
