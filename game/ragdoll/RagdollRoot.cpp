/*
 * Passes the start and the physics step on to two components of the same object, in both cases the
 * controller first and the oscillator second. Either may be missing without stopping the other,
 * and only a missing controller is logged.
 */
#include "game/ragdoll/RagdollRoot.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/ragdoll/RagdollController.h"
#include "game/ragdoll/RagdollYawOscillator.h"

namespace PIDRagdoll {

ENGINE_COMPONENT(RagdollRoot);

// Start rather than Awake: the enemy's whole template has been built and every reference read.
void RagdollRoot::Start() {
    controller = GetComponent<RagdollController>();
    yawOscillator = GetComponent<RagdollYawOscillator>();
    if (controller)
        controller->ManualStart();
    else
        Engine::Log::Warning(gameObject(), "[RagdollRoot] no RagdollController on this object");
    if (yawOscillator) yawOscillator->ManualStart();
}

void RagdollRoot::FixedUpdate() {
    // Read once, so both are stepped by the same time.
    const float dt = Engine::Time::fixedDeltaTime();
    if (controller) controller->ManualFixedUpdate(dt);
    if (yawOscillator) yawOscillator->ManualFixedUpdate(dt);
}

}  // namespace PIDRagdoll
