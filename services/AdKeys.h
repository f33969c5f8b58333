#pragma once

#include <memory>
#include <string>

namespace Norvik {

/// Ad unit ids and attribution event tokens by role. The base has none (empty strings), so a
/// game without its own keys shows no ads and sends no attribution events; a game derives its
/// keys class and registers it (see `InstantiateDerivative`).
class AdKeys {
public:
    virtual ~AdKeys() = default;

    virtual std::string AdjustAppToken() const { return {}; }
    virtual std::string AdjustEngagementEventToken() const { return {}; }
    virtual std::string AdjustLevelEndEventToken() const { return {}; }
    virtual std::string AdjustLevelLoopEventToken() const { return {}; }
    virtual std::string AdjustLevelStartEventToken() const { return {}; }
    virtual std::string AdjustPurchaseEventToken() const { return {}; }
    virtual std::string AdjustSessionStartEventToken() const { return {}; }
    virtual std::string MaxInterstitialAdUnitId() const { return {}; }
    virtual std::string MaxRewardedAdUnitId() const { return {}; }
    virtual std::string MaxBannerAdUnitId() const { return {}; }

    /// The application's keys: its registered derivative of `AdKeys`, else the empty base.
    static std::shared_ptr<AdKeys> Instantiate();
};

}  // namespace Norvik
