#include "game/hazards/VerticalMovingGround.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/physics/RigidBody.h"
#include "engine/resources/Fields.h"

namespace Game {

ENGINE_COMPONENT(VerticalMovingGround);

void VerticalMovingGround::Describe(Engine::Fields& f) {
    f("amplitude", amplitude)("period", period)("phaseOffset", phaseOffset)("startUpward", startUpward);
}

void VerticalMovingGround::ManualStart() {
    body = gameObject()->GetComponent<Engine::RigidBody>();
    phase = phaseOffset;
    if (!body) return;
    centerPosition = body->position();
    if (!body->isKinematic())
        Engine::Log::Warning(gameObject(), "[VerticalMovingGround] " + gameObject()->name +
            " の Rigidbody が Kinematic ではありません。地面として動かすには Is Kinematic を ON にしてください。");
    // Interpolation keeps the platform and its riders smooth between physics steps.
    if (body->interpolation() == Engine::RigidbodyInterpolation::None)
        body->SetInterpolation(Engine::RigidbodyInterpolation::Interpolate);
}

void VerticalMovingGround::ManualFixedUpdate(float dt) {
    if (!body) return;
    phase += dt / period;
    if (phase >= 1.0f) phase -= 1.0f;
    float offset = amplitude * std::sin(2.0f * glm::pi<float>() * phase);
    if (!startUpward) offset = -offset;
    // A kinematic move (not a teleport) so the solver carries whatever rests on the platform.
    body->MovePosition({centerPosition.x, centerPosition.y + offset, centerPosition.z});
}

}  // namespace Game
