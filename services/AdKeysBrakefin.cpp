/*
 * Registers a derivative of `AdKeys` and its settings record, which the constructor fills from the
 * content.
 */
#include "services/AdKeysBrakefin.h"

#include "engine/resources/AssetTypes.h"
#include "engine/resources/Resources.h"
#include "services/InstantiateDerivative.h"

namespace Norvik {

NORVIK_DERIVATIVE(AdKeys, AdKeysBrakefin);

// Nested type: registered by hand under the name its content file declares.
[[maybe_unused]] static const bool adKeysSettingsRegistered =
    Engine::AssetTypes::Add<AdKeysBrakefin::Settings>("AdKeysBrakefinSettings");

// These names tie the members to the content's fields, so a rename has to be made in both.
void AdKeysBrakefin::Settings::Describe(Engine::Fields& f) {
    f("adjustAppToken", adjustAppToken);
    f("adjustEngagementEventToken", adjustEngagementEventToken);
    f("adjustLevelEndEventToken", adjustLevelEndEventToken);
    f("adjustLevelLoopEventToken", adjustLevelLoopEventToken);
    f("adjustSessionStartEventToken", adjustSessionStartEventToken);
    f("maxInterstitialAdUnitId", maxInterstitialAdUnitId);
    f("maxRewardedAdUnitId", maxRewardedAdUnitId);
    f("maxBannerAdUnitId", maxBannerAdUnitId);
}

AdKeysBrakefin::AdKeysBrakefin() {
    // The record is copied, so the getters don't depend on the loaded asset staying alive.
    if (auto loaded = Engine::Resources::Load<Settings>(settingsPath)) settings = *loaded;
}

}  // namespace Norvik
