#pragma once

#include "game/hazards/CannonLauncher.h"

namespace Game {

/// What lets a cannon with a source enemy hear that enemy die: it subscribes to the
/// `RagdollHealth.Died` event of the enemy it names (the health on that object or above it, else
/// the first one below it). The hazards know nothing of the ragdoll; the level joins them when it
/// starts its cannons.
CannonLauncher::RagdollDeathHook RagdollHealthDeathHook();

}  // namespace Game
