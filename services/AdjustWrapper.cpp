/*
 * Turns calls from the game into attribution SDK events and keeps the last usable attribution the
 * SDK reports. `ManualStart` has to run first, because it creates the keys that supply the event
 * tokens; before that the level, engagement and purchase calls return without effect. Token events
 * pass through `SendEvent`, while ad revenue goes to the SDK directly. Attribution arrives by two
 * routes, the change callback and a query, and both end in `OnAttributionChanged`.
 */
#include "services/AdjustWrapper.h"

#include <algorithm>
#include <sstream>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/resources/Fields.h"
#include "engine/storage/DataFolder.h"

namespace Norvik::HyperCasual {

ENGINE_COMPONENT(AdjustWrapper);

namespace {
/// A long frame (a load, a pause) counts as this much engagement at most.
constexpr float maxEngagementStep = 0.05f;
}  // namespace

// An absent `CostAmount` prints as 0, so this text can't tell an unknown cost from a cost of zero;
// read the optional itself for that.
std::string AdjustWrapper::AttributionInfo::ToString() const {
    std::ostringstream out;
    out << "[AttributeionInfo]\n"
        << "\tAdId: " << AdId << "\n"
        << "\tNetwork: " << Network << "\n"
        << "\tAdGroup: " << AdGroup << "\n"
        << "\tCampaign: " << Campaign << "\n"
        << "\tCreative: " << Creative << "\n"
        << "\tClickLabel: " << ClickLabel << "\n"
        << "\tTrackerName: " << TrackerName << "\n"
        << "\tTrackerToken: " << TrackerToken << "\n"
        << "\tCostType: " << CostType << "\n"
        << "\tCostAmount: " << CostAmount.value_or(0.0) << "\n"
        << "\tCostCurrency: " << CostCurrency << "\n"
        << "\tFbInstallReferrer: " << FbInstallReferrer << "\n";
    return out.str();
}

void AdjustWrapper::Describe(Engine::Fields& f) { f("engagementEventInterval", engagementEventInterval); }

void AdjustWrapper::ManualStart() {
    adKeys = AdKeys::Instantiate();
    // An SDK assigned beforehand is kept, and the desktop one only fills a gap.
    if (!sdk) sdk = std::make_shared<Sdk::DesktopAttributionSdk>(Engine::DataFolder::Path());
    // The SDK keeps the callback beyond this call, so it captures a `Ref` and tests it before use
    // instead of holding a bare `this`.
    Engine::Ref<AdjustWrapper> self(this);
    Sdk::AttributionConfig config;
    config.appToken = adKeys->AdjustAppToken();
    config.environment = Sdk::AttributionEnvironment::Production;
    config.allowSuppressLogLevel = true;
    config.attributionChanged = [self](const Sdk::Attribution& received) {
        if (self) self->OnAttributionChanged(received);
    };
    sdk->Start(std::move(config));
    // The query and the session event come after `Start`, so that the SDK already has its token
    // and callback when they reach it.
    CheckNewAttStatus();
    SendEvent(adKeys->AdjustSessionStartEventToken());
}

void AdjustWrapper::CheckNewAttStatus() {
    if (!sdk) return;
    Engine::Ref<AdjustWrapper> self(this);
    sdk->GetAttribution([self](const Sdk::Attribution& received) {
        if (self) self->OnAttributionChanged(received);
    });
    Engine::Log::Info("Adjust.GetAttribution() called.");
}

void AdjustWrapper::OnAttributionChanged(const Sdk::Attribution& received) {
    // One of the two names is enough to accept a report. With both empty the report is ignored,
    // and an earlier attribution stays in place instead of being overwritten by blanks.
    if (received.campaign.empty() && received.network.empty()) return;
    AttributionInfo info;
    info.Network = received.network;
    info.AdGroup = received.adgroup;
    info.Campaign = received.campaign;
    info.Creative = received.creative;
    info.ClickLabel = received.clickLabel;
    info.TrackerName = received.trackerName;
    info.TrackerToken = received.trackerToken;
    info.CostType = received.costType;
    info.CostAmount = received.costAmount;
    info.CostCurrency = received.costCurrency;
    info.FbInstallReferrer = received.fbInstallReferrer;
    attribution = std::move(info);
    Engine::Log::Info(attribution->ToString());
}

void AdjustWrapper::OnLevelStart() {
    if (adKeys) SendEvent(adKeys->AdjustLevelStartEventToken());
}

void AdjustWrapper::OnLevelEnd(bool justLooped) {
    if (!adKeys) return;
    SendEvent(adKeys->AdjustLevelEndEventToken());
    // A looping level end sends two events, the ordinary end first and then the loop.
    if (justLooped) SendEvent(adKeys->AdjustLevelLoopEventToken());
}

void AdjustWrapper::ManualUpdate() {
    if (!adKeys) return;
    // Capping the step means a 2 s stall adds 0.05 s, not 2 s, so time spent frozen doesn't count
    // as play.
    engagementTime += std::min(Engine::Time::unscaledDeltaTime(), maxEngagementStep);
    if (engagementTime >= engagementEventInterval) {
        SendEvent(adKeys->AdjustEngagementEventToken());
        // Subtracting the interval rather than zeroing keeps the remainder: with 30 s, 29.98 +
        // 0.05 = 30.03 sends one event and leaves 0.03 for the next round.
        engagementTime -= engagementEventInterval;
    }
}

void AdjustWrapper::SendEvent(const std::string& token) {
    // An empty token switches its event off, so a key set may leave tokens blank.
    if (token.empty()) return;
    Sdk::AttributionEvent ev;
    ev.token = token;
    SendEvent(ev);
}

// Ordinary events are tracked too, so the attribution record shows the sessions, levels and
// engagement that campaigns are judged by.
void AdjustWrapper::SendEvent(const Sdk::AttributionEvent& ev) {
    if (sdk) sdk->TrackEvent(ev);
}

void AdjustWrapper::SendPurchaseEvent(double revenue, const std::string& currencyCode,
                                      const std::string& transactionId) {
    if (!adKeys) return;
    std::string token = adKeys->AdjustPurchaseEventToken();
    if (token.empty()) return;
    Sdk::AttributionEvent ev;
    ev.token = token;
    ev.revenue = revenue;
    ev.currency = currencyCode;
    // The transaction id travels as the deduplication id, which ties the event to one purchase.
    ev.deduplicationId = transactionId;
    SendEvent(ev);
}

void AdjustWrapper::SendMaxRevenueEvent(double revenue, const std::string& networkName, const std::string& adUnitId,
                                        const std::string& placement) {
    // Needs the SDK but not the keys, since ad revenue carries no event token.
    if (!sdk) return;
    sdk->TrackAdRevenue(Sdk::AdRevenue{.source = "applovin_max_sdk",
                                       .revenue = revenue,
                                       .currency = "USD",
                                       .adRevenueNetwork = networkName,
                                       .adRevenueUnit = adUnitId,
                                       .adRevenuePlacement = placement});
}

}  // namespace Norvik::HyperCasual
