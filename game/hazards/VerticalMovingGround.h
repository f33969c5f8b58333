#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Engine {
class RigidBody;
}

namespace Game {

/// Moves a kinematic platform up and down on a sine wave so bodies standing on it ride along.
/// The level starts it once and steps it every physics step.
class VerticalMovingGround final : public Engine::Component {
public:
    // Settings (serialised; defaults are the values a new component starts with)
    float amplitude = 1.0f;    ///< largest offset from the centre height, world units
    float period = 4.0f;       ///< seconds for one full cycle
    float phaseOffset = 0.0f;  ///< starting point in the cycle, 0..1
    bool startUpward = true;   ///< false mirrors the motion

    void ManualStart();
    void ManualFixedUpdate(float dt);

    /// Where the platform sits in its cycle, cycles 0..1.
    float Phase() const { return phase; }
    glm::vec3 CenterPosition() const { return centerPosition; }

    void Describe(Engine::Fields& f) override;

private:
    Engine::Ref<Engine::RigidBody> body;
    glm::vec3 centerPosition{0.0f};
    float phase = 0.0f;  ///< cycles, 0..1
};

}  // namespace Game
