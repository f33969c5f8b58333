#pragma once

#include "engine/core/Component.h"

namespace Game {

/// Lets an arrow pass through the damageable objects it destroys. The first such solid contact
/// of a shot turns the arrow into a piercing one (`HasCollidedOnce`), after which its trigger
/// finds what lies behind.
class ArrowVoxelPenetrator final : public Engine::Component {
public:
    // Settings (serialised; defaults are the values a new component starts with)
    bool penetrate = true;  ///< the arrow may pass through damageables it destroys

    bool IsActive() const { return penetrate; }
    bool HasCollidedOnce() const { return hasCollidedOnce; }
    void MarkFirstCollision() { hasCollidedOnce = true; }
    /// A new shot.
    void ResetCollision() { hasCollidedOnce = false; }

    void Describe(Engine::Fields& f) override;

private:
    bool hasCollidedOnce = false;
};

}  // namespace Game
