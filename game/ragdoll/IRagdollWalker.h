#pragma once

#include "game/ragdoll/WalkerFkPidSettings.h"

namespace PIDRagdoll {

/// What `RagdollController` needs of the walker that takes over its physics steps while the enemy
/// walks (`WalkerFkPid` implements it). The controller holds it as an optional reference.
class IRagdollWalker {
public:
    virtual ~IRagdollWalker() = default;

    /// Once, from the controller's `ManualStart`.
    virtual void ManualStart() = 0;
    /// Each physics step in which the walker is active; `externalPidFactor` is 0 during an
    /// emergency stop, else 1.
    virtual void ManualFixedUpdate(float dt, float externalPidFactor) = 0;
    /// Adds a hit to the walker's own shock accumulator (nothing without a settings asset).
    virtual void ApplyStagger(float impactSpeed) = 0;

    /// `walkEnabled`: the walker is wanted, whether or not it is suspended.
    virtual bool WalkWanted() const = 0;
    virtual bool ExternallySuspended() const = 0;
    virtual void SetExternallySuspended(bool suspended) = 0;
    /// The walker's settings asset, or null when none is assigned.
    virtual const WalkerFkPidSettings* Settings() const = 0;
    /// Switches the walker's per-body angular-speed limit and re-applies it to its bodies.
    virtual void SetSpinGuardCapEnabled(bool enabled) = 0;
};

}  // namespace PIDRagdoll
