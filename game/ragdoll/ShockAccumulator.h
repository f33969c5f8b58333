#pragma once

#include "game/ragdoll/HitReactionSettings.h"

namespace PIDRagdoll {

/// Turns staggers into a temporary loss of control strength. The controller keeps one for its
/// standing mode and the walker one for its walking mode; each reads its own settings record.
/// A stagger raises the target at once, the shock follows the target at the configured rates, and
/// after the hold time the target decays geometrically every step.
struct ShockAccumulator {
    float value = 0.0f;         ///< current shock
    float targetValue = 0.0f;   ///< shock the current one moves towards
    float holdTimer = 0.0f;     ///< seconds left before the target starts to decay

    /// Adds the shock of a hit at `impactSpeed` m/s to the target.
    void AddStagger(const ShockAccumulationSettings& s, float impactSpeed);
    /// One step of `dt` seconds; returns the strength factor e^(−factor · shock) of the new shock.
    float Step(const ShockAccumulationSettings& s, float dt);
};

}  // namespace PIDRagdoll
