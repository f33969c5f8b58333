#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Engine {
class PhysicsWorld;
}

namespace Game {

class Arrow;

/// How an arrow flies from its launch to the first thing it touches. It keeps the rotation it
/// was launched with, its own gravity (world gravity × `gravityScale`) is the only force on it,
/// and the physics engine integrates that once per fixed step: the velocity first, then the
/// position along the new velocity. The arrow takes its per-step acceleration from `Gravity`;
/// the aim guide and the bot step this same model to foresee where a release would go.
class ArrowFlight {
public:
    /// The arrow after some steps of flight.
    struct Point {
        glm::vec3 position{0.0f};  ///< the arrow's origin, world
        glm::vec3 velocity{0.0f};  ///< world units per second
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  ///< as launched
        float time = 0.0f;         ///< seconds since the launch
    };

    glm::vec3 gravity{0.0f, -9.81f, 0.0f};  ///< acceleration in flight, world units per second²
    glm::vec3 spawnOffset{0.0f};  ///< the arrow's origin from the launch pose, in the pose's frame
    glm::vec3 tipOffset{0.0f};    ///< the tip from the arrow's origin at its flying scale, arrow frame
    float sweepRadius = 0.06f;    ///< radius of the tip's sweep, world units
    float maxLife = 3.0f;         ///< seconds before the arrow expires
    float stepTime = 0.02f;       ///< seconds per physics step

    /// The acceleration a flying arrow gives itself in `world`.
    static glm::vec3 Gravity(const Engine::PhysicsWorld& world, float gravityScale);
    /// The flights of `arrow` (its settings and tip, at the scale it flies with) in its world,
    /// stepped every `stepTime` seconds.
    static ArrowFlight Of(const Arrow& arrow, float stepTime);

    /// The arrow as `Arrow::Activate` places it, given the same pose and velocity.
    Point Launch(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& velocity) const;
    /// One physics step later.
    void Step(Point& point) const;
    /// The tip point of the arrow at `point`.
    glm::vec3 Tip(const Point& point) const { return point.position + point.rotation * tipOffset; }
    /// Steps in the arrow's life.
    int LifeSteps() const;
};

}  // namespace Game
