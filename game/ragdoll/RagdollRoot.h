#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace PIDRagdoll {

class RagdollController;
class RagdollYawOscillator;

/// The one part of an enemy the engine drives: it starts the enemy's controller (and yaw
/// oscillator) and steps them in every physics step, independent of the level's own ticks.
class RagdollRoot final : public Engine::Component {
public:
    void Start() override;
    void FixedUpdate() override;

    RagdollController* Controller() const { return controller.get(); }
    RagdollYawOscillator* YawOscillator() const { return yawOscillator.get(); }

private:
    Engine::Ref<RagdollController> controller;
    Engine::Ref<RagdollYawOscillator> yawOscillator;
};

}  // namespace PIDRagdoll
