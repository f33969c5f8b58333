#pragma once

#include <span>

#include <glm/glm.hpp>

namespace Engine {

class Collider;
class GameObject;
class RigidBody;
class Transform;

/// One point of a contact, seen from the side that receives the report.
struct ContactPoint {
    glm::vec3 point{0.0f};        ///< world point, midway between the two surfaces
    glm::vec3 normal{0.0f};       ///< unit world normal pointing from the other collider towards this one
    float separation = 0.0f;      ///< negative while the surfaces overlap, world units
    float impulse = 0.0f;         ///< normal impulse the solver applied at this point in the step, N·s
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

/// A contact report between two colliders, as delivered to one side by `OnCollisionEnter`,
/// `OnCollisionStay` and `OnCollisionExit`. The engine reuses it: it and its contact points are
/// valid only during the call.
class Collision {
public:
    Collider* collider = nullptr;       ///< the other collider
    RigidBody* rigidbody = nullptr;     ///< the other collider's attached body (null when static)
    GameObject* gameObject = nullptr;   ///< the other body's object, or the other collider's when it has no body
    /// Sum of the normal impulses of this pair's points in the step, as applied to this side, N·s.
    glm::vec3 impulse{0.0f};
    /// Velocity of the other side relative to this one at the first contact point, taken before
    /// the step resolved the contact, m/s.
    glm::vec3 relativeVelocity{0.0f};

    Transform* transform() const;
    int contactCount() const { return static_cast<int>(points.size()); }
    const ContactPoint& GetContact(int index) const { return points[static_cast<std::size_t>(index)]; }
    std::span<const ContactPoint> contacts() const { return points; }

private:
    friend class PhysicsWorld;
    std::span<const ContactPoint> points;
};

}  // namespace Engine
