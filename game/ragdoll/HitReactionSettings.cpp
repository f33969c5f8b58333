/*
 * Lists the fields of the hit-reaction records for the engine's field visitor, each under its
 * member's own name. A field added to a record stays unknown to the visitor until it is listed
 * here as well.
 */
#include "game/ragdoll/HitReactionSettings.h"

namespace PIDRagdoll {

void ShockAccumulationSettings::Describe(Engine::Fields& f) {
    f("impactMultiplier", impactMultiplier);
    f("maxShock", maxShock);
    f("riseRate", riseRate);
    f("fallRate", fallRate);
    f("holdDuration", holdDuration);
    f("recovery", recovery);
    f("factor", factor);
}

void ImpactForceSettings::Describe(Engine::Fields& f) {
    f("enabled", enabled);
    f("multiplier", multiplier);
    f("chargedMultiplier", chargedMultiplier);
}

void ReactionCapSettings::Describe(Engine::Fields& f) {
    f("enabled", enabled);
    f("maxHitVelocity", maxHitVelocity);
}

void LimbRecoilSettings::Describe(Engine::Fields& f) {
    f("enabled", enabled);
    f("probability", probability);
    f("velocity", velocity);
    f("upwardBias", upwardBias);
    f("variance", variance);
}

}  // namespace PIDRagdoll
