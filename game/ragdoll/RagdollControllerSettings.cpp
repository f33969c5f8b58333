/*
 * Registers the standing-mode settings as an engine asset and names each of their fields, nested
 * blocks included, for the engine's field description.
 */
#include "game/ragdoll/RagdollControllerSettings.h"

#include "engine/resources/AssetTypes.h"

namespace PIDRagdoll {

ENGINE_ASSET(RagdollControllerSettings);

// Needed separately because `brace` is passed on as one nested entry. Both angles are entered as
// positive amounts, since the controller itself negates the one for the lower legs.
void BraceSettings::Describe(Engine::Fields& f) {
    f("enabled", enabled);
    f("upperLegAngle", upperLegAngle);
    f("lowerLegAngle", lowerLegAngle);
}

void RagdollControllerSettings::Describe(Engine::Fields& f) {
    f("hipsPid", hipsPid);
    f("upperLegPid", upperLegPid);
    f("lowerLegPid", lowerLegPid);
    f("headPid", headPid);
    f("upperArmPid", upperArmPid);
    f("emergencyStopVelocity", emergencyStopVelocity);
    f("shock", shock);
    f("impactForce", impactForce);
    f("limbRecoil", limbRecoil);
    f("brace", brace);
    f("reactionCap", reactionCap);
    f("legWorldSpaceGrounding", legWorldSpaceGrounding);
    f("hipsStaggerResistance", hipsStaggerResistance);
    f("upperLegStaggerResistance", upperLegStaggerResistance);
    f("lowerLegStaggerResistance", lowerLegStaggerResistance);
    f("headStaggerResistance", headStaggerResistance);
    f("upperArmStaggerResistance", upperArmStaggerResistance);
    f("collapseDropSpeed", collapseDropSpeed);
}

}  // namespace PIDRagdoll
