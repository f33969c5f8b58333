#pragma once

namespace Game {

/// Lets a cannon with a source enemy hear that enemy die: the cannon's death hook subscribes to
/// the `RagdollHealth.Died` event of the enemy it names (the health on that object or above it,
/// else the first one below it). The hazards know nothing of the ragdoll; the game joins them.
void LinkCannonsToRagdollHealth();

}  // namespace Game
