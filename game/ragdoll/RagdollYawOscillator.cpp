/*
 * A two-phase timer that twists a list of bodies. `ManualStart` draws the first side and hold
 * time; each `ManualFixedUpdate` counts the timer down, applies the torque during a hold and
 * changes phase when the time is up.
 */
#include "game/ragdoll/RagdollYawOscillator.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Random.h"
#include "engine/physics/RigidBody.h"
#include "engine/resources/Fields.h"

namespace PIDRagdoll {

ENGINE_COMPONENT(RagdollYawOscillator);

void RagdollYawOscillator::Describe(Engine::Fields& f) {
    f("bodies", bodies);
    f("torque", torque);
    f("holdMin", holdMin);
    f("holdMax", holdMax);
    f("pauseMin", pauseMin);
    f("pauseMax", pauseMax);
    f("oscillationEnabled", oscillationEnabled);
}

// A maximum below the minimum is raised to it: `holdMin` 2 with `holdMax` 1 gives 2.
float RagdollYawOscillator::HoldDuration() const { return Engine::Random::Range(holdMin, std::max(holdMin, holdMax)); }

float RagdollYawOscillator::PauseDuration() const {
    return Engine::Random::Range(pauseMin, std::max(pauseMin, pauseMax));
}

void RagdollYawOscillator::ManualStart() {
    currentDir = Engine::Random::value() > 0.5f ? 1.0f : -1.0f;
    isPausing = false;
    timer = HoldDuration();
}

void RagdollYawOscillator::ManualFixedUpdate(float dt) {
    timer -= dt;
    if (isPausing) {
        // The direction flips here, at the end of the pause, and the torque starts again in the
        // next step.
        if (timer <= 0.0f) {
            isPausing = false;
            currentDir = -currentDir;
            timer = HoldDuration();
        }
        return;
    }
    if (oscillationEnabled && !bodies.empty()) {
        const glm::vec3 twist(0.0f, torque * currentDir, 0.0f);
        for (const auto& body : bodies)
            if (body) body->AddTorque(twist, Engine::ForceMode::Force);
    }
    // Tested after the torque, so the step in which the hold runs out still twists.
    if (timer <= 0.0f) {
        isPausing = true;
        timer = PauseDuration();
    }
}

}  // namespace PIDRagdoll
