#pragma once

#include <string>

#include "services/AdKeys.h"

namespace Engine {
class Fields;
}

namespace Norvik {

/// Brakefin's keys. The values are configuration, read from the settings file
/// "Norvik/AdKeysBrakefin" of the content; the level-start and purchase tokens are not used.
class AdKeysBrakefin final : public AdKeys {
public:
    static constexpr const char* settingsPath = "Norvik/AdKeysBrakefin";

    /// The settings file's record.
    struct Settings {
        std::string adjustAppToken;
        std::string adjustEngagementEventToken;
        std::string adjustLevelEndEventToken;
        std::string adjustLevelLoopEventToken;
        std::string adjustSessionStartEventToken;
        std::string maxInterstitialAdUnitId;
        std::string maxRewardedAdUnitId;
        std::string maxBannerAdUnitId;

        void Describe(Engine::Fields& f);
    };

    /// Loads the settings file; a missing or broken file is logged and leaves the keys empty.
    AdKeysBrakefin();

    std::string AdjustAppToken() const override { return settings.adjustAppToken; }
    std::string AdjustEngagementEventToken() const override { return settings.adjustEngagementEventToken; }
    std::string AdjustLevelEndEventToken() const override { return settings.adjustLevelEndEventToken; }
    std::string AdjustLevelLoopEventToken() const override { return settings.adjustLevelLoopEventToken; }
    std::string AdjustSessionStartEventToken() const override { return settings.adjustSessionStartEventToken; }
    std::string MaxInterstitialAdUnitId() const override { return settings.maxInterstitialAdUnitId; }
    std::string MaxRewardedAdUnitId() const override { return settings.maxRewardedAdUnitId; }
    std::string MaxBannerAdUnitId() const override { return settings.maxBannerAdUnitId; }

private:
    Settings settings;
};

}  // namespace Norvik
