#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "services/AdKeys.h"
#include "services/sdk/AttributionSdk.h"

namespace Norvik::HyperCasual {

/// The attribution SDK (Adjust) behind the service hub: starts it with the application's keys,
/// keeps the latest attribution, and tracks session, level, engagement and purchase events and
/// ad revenue. Ticked by the hub; inert until `ManualStart`.
class AdjustWrapper final : public Engine::Component {
public:
    /// Where the install came from; `AdId` is not supplied by the SDK and stays empty.
    struct AttributionInfo {
        std::string AdId;
        std::string Network;
        std::string AdGroup;
        std::string Campaign;
        std::string Creative;
        std::string ClickLabel;
        std::string TrackerName;
        std::string TrackerToken;
        std::string CostType;
        std::optional<double> CostAmount;
        std::string CostCurrency;
        std::string FbInstallReferrer;

        std::string ToString() const;
    };

    // Settings
    float engagementEventInterval = 30.0f;  ///< seconds of unscaled time between engagement events

    /// The SDK; null uses the desktop stand-in writing to the data folder.
    std::shared_ptr<Sdk::IAttributionSdk> sdk;

    void ManualStart();
    /// Every frame, ads playing or not.
    void ManualUpdate();
    void OnLevelStart();
    void OnLevelEnd(bool justLooped);
    /// Asks the SDK for the current attribution again.
    void CheckNewAttStatus();
    void SendEvent(const std::string& token);
    void SendEvent(const Sdk::AttributionEvent& ev);
    void SendPurchaseEvent(double revenue, const std::string& currencyCode, const std::string& transactionId);
    void SendMaxRevenueEvent(double revenue, const std::string& networkName, const std::string& adUnitId,
                             const std::string& placement);

    /// The latest attribution with a campaign or a network; none before the first.
    const std::optional<AttributionInfo>& Attribution() const { return attribution; }
    float EngagementTime() const { return engagementTime; }

    void Describe(Engine::Fields& f) override;

private:
    void OnAttributionChanged(const Sdk::Attribution& received);

    std::optional<AttributionInfo> attribution;
    std::shared_ptr<AdKeys> adKeys;
    float engagementTime = 0.0f;  ///< seconds
};

}  // namespace Norvik::HyperCasual
