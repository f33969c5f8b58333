#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Engine {
class RigidBody;
}

namespace PIDRagdoll {

/// Twists an idle enemy back and forth about world up: a torque one way for a random while, a
/// random pause, the other way, a pause, and so on. Stepped by `RagdollRoot`.
class RagdollYawOscillator final : public Engine::Component {
public:
    // Settings
    std::vector<Engine::Ref<Engine::RigidBody>> bodies;  ///< bodies that get the torque
    float torque = 15.0f;     ///< about world up, continuous force mode
    float holdMin = 0.5f;     ///< seconds of a twisting phase
    float holdMax = 1.5f;
    float pauseMin = 0.2f;    ///< seconds of a pause
    float pauseMax = 0.8f;
    bool oscillationEnabled = true;  ///< the torque only; the phases run regardless

    void Describe(Engine::Fields& f) override;

    void ManualStart();
    void ManualFixedUpdate(float dt);

    float CurrentDir() const { return currentDir; }
    float Timer() const { return timer; }
    bool IsPausing() const { return isPausing; }

private:
    float HoldDuration() const;
    float PauseDuration() const;

    float currentDir = 1.0f;
    float timer = 0.0f;
    bool isPausing = false;
};

}  // namespace PIDRagdoll
