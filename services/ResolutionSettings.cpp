/*
 * Lists the resolution settings for a field visitor, pairing each value with a text key, among
 * them the exponents and factors that ResolutionControl uses for its scores.
 */
#include "services/ResolutionSettings.h"

#include "engine/resources/Fields.h"

namespace Norvik::HyperCasual {

// Each key is a string separate from its member, so renaming a member leaves its key as it was.
void ResolutionSettings::Describe(Engine::Fields& f) {
    f("urpAssets", urpAssets);
    f("defaultUrpDpi", defaultUrpDpi);
    f("defaultUrpDpiForIos", defaultUrpDpiForIos);
    f("resolutionPremium", resolutionPremium);
    f("shadowDistanceCasceded", shadowDistanceCasceded);
    f("shadowDistanceNonCasceded", shadowDistanceNonCasceded);
    f("minVmin", minVmin);
    f("shadowCascadeEnabled", shadowCascadeEnabled);
    f("resolutionUpdateTimeThreshold", resolutionUpdateTimeThreshold);
    f("fpsResoRatioUpdate", fpsResoRatioUpdate);
    f("resoScorePower", resoScorePower);
    f("resoScoreMsaaPower", resoScoreMsaaPower);
    f("resoScoreCascadeFactor", resoScoreCascadeFactor);
}

}  // namespace Norvik::HyperCasual
