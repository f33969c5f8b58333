/*
 * Keeps a shock value that follows a target and turns it into a strength factor. `AddStagger`
 * raises the target and arms the hold; `Step` moves the value, takes the strength from it and only
 * then lets the target decay.
 */
#include "game/ragdoll/ShockAccumulator.h"

#include <algorithm>
#include <cmath>

namespace PIDRagdoll {

void ShockAccumulator::AddStagger(const ShockAccumulationSettings& s, float impactSpeed) {
    targetValue += s.impactMultiplier * impactSpeed;
    if (s.maxShock > 0.0f) targetValue = std::min(targetValue, s.maxShock);
    // A later stagger with a shorter hold never cuts a running hold short.
    holdTimer = std::max(holdTimer, s.holdDuration);
}

float ShockAccumulator::Step(const ShockAccumulationSettings& s, float dt) {
    // A rate of zero or less makes the value jump to the target. With `riseRate` 2, a step of 0.02
    // s adds at most 0.04.
    if (s.riseRate > 0.0f && value < targetValue)
        value = std::min(targetValue, value + s.riseRate * dt);
    else if (s.fallRate > 0.0f && value > targetValue)
        value = std::max(targetValue, value - s.fallRate * dt);
    else
        value = targetValue;

    float strength = std::exp(-s.factor * value);

    // With `recovery` 2 and a step of 0.02 s the target keeps 0.96 of itself; the clamp stops a
    // large product from turning it negative.
    if (holdTimer > 0.0f)
        holdTimer -= dt;
    else
        targetValue *= std::clamp(1.0f - s.recovery * dt, 0.0f, 1.0f);
    return strength;
}

}  // namespace PIDRagdoll
