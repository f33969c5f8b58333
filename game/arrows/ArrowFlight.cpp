#include "game/arrows/ArrowFlight.h"

#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/arrows/Arrow.h"
#include "game/arrows/TipDetector.h"

namespace Game {

glm::vec3 ArrowFlight::Gravity(const Engine::PhysicsWorld& world, float gravityScale) {
    return world.gravity() * gravityScale;
}

ArrowFlight ArrowFlight::Of(const Arrow& arrow, float stepTime) {
    ArrowFlight flight;
    flight.gravity = Gravity(Engine::PhysicsWorld::Of(*arrow.world()), arrow.gravityScale);
    flight.spawnOffset = arrow.spawnLocalOffset;
    // A launched arrow flies at its fully drawn scale, whatever the nocked one shows now.
    if (arrow.tipDetector) flight.tipOffset = arrow.tipDetector->transform()->localPosition() * arrow.drawScaleTarget;
    flight.sweepRadius = arrow.penetrationSweepRadius;
    flight.maxLife = arrow.maxLife;
    flight.stepTime = stepTime;
    return flight;
}

ArrowFlight::Point ArrowFlight::Launch(const glm::vec3& position, const glm::quat& rotation,
                                       const glm::vec3& velocity) const {
    return {position + rotation * spawnOffset, velocity, rotation, 0.0f};
}

void ArrowFlight::Step(Point& point) const {
    // The engine's semi-implicit Euler: the step's acceleration changes the velocity, and the
    // body then moves along the velocity it ends the step with.
    point.velocity += gravity * stepTime;
    point.position += point.velocity * stepTime;
    point.time += stepTime;
}

int ArrowFlight::LifeSteps() const { return stepTime > 0.0f ? static_cast<int>(maxLife / stepTime) : 0; }

}  // namespace Game
