#pragma once

#include "engine/resources/Fields.h"

namespace PIDRagdoll {

// The hit-reaction records shared by the controller's and the walker's settings assets.

/// How hits turn into shock and shock into lost control strength (strength = e^(−factor · shock)).
struct ShockAccumulationSettings {
    float impactMultiplier = 0.2f;   ///< shock added per m/s of impact speed
    float maxShock = 0.0f;           ///< cap of the target shock; 0 or less = no cap
    float riseRate = 0.0f;           ///< shock per second climbing towards the target; 0 or less = at once
    float fallRate = 0.0f;           ///< shock per second sinking towards the target; 0 or less = at once
    float holdDuration = 0.0f;       ///< seconds after a stagger during which the target does not decay
    float recovery = 3.0f;           ///< decay rate of the target per second
    float factor = 1.0f;             ///< steepness of the strength loss

    void Describe(Engine::Fields& f);
};

/// The impulse a struck body receives, per m/s of impact speed.
struct ImpactForceSettings {
    bool enabled = false;
    float multiplier = 50.0f;          ///< normal shots
    float chargedMultiplier = 50.0f;   ///< fully charged shots

    void Describe(Engine::Fields& f);
};

/// Cap of one impact impulse, as the velocity change it may give the struck body.
struct ReactionCapSettings {
    bool enabled = false;
    float maxHitVelocity = 2.0f;   ///< m/s

    void Describe(Engine::Fields& f);
};

/// Both upper arms flung back by chance on a hit.
struct LimbRecoilSettings {
    bool enabled = false;
    float probability = 0.5f;   ///< chance per hit, 0..1
    float velocity = 1.5f;      ///< base speed added to each upper arm, m/s
    float upwardBias = 0.5f;    ///< how much the recoil direction is bent upwards
    float variance = 0.2f;      ///< relative random spread of the speed

    void Describe(Engine::Fields& f);
};

}  // namespace PIDRagdoll
