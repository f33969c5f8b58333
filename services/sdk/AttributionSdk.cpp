/*
 * Simulates install attribution on the desktop and records sessions, events and ad revenue as JSON
 * lines. Start opens the session and sets a real-time timer; when it fires, the attribution goes
 * to the configured callback and to everyone queued by GetAttribution. Until Start has succeeded,
 * tracked events and revenue are dropped, while attribution requests are kept waiting.
 */
#include "services/sdk/AttributionSdk.h"

#include "engine/core/Log.h"
#include "engine/core/Routine.h"

namespace Norvik::Sdk {

namespace {

Engine::Routine CoAfterRealtime(float seconds, std::function<void()> action) {
    co_await Engine::WaitSecondsRealtime{seconds};
    action();
}

Engine::Routine CoNextFrame(std::function<void()> action) {
    co_await Engine::NextFrame{};
    action();
}

}  // namespace

Attribution DesktopAttributionSdk::Organic() {
    Attribution organic;
    organic.trackerToken = "organic";
    organic.trackerName = "Organic";
    organic.network = "Organic";
    return organic;
}

DesktopAttributionSdk::DesktopAttributionSdk(const std::filesystem::path& folder, float attributionDelaySeconds)
    : file(folder / fileName), attributionDelaySeconds(attributionDelaySeconds) {}

void DesktopAttributionSdk::Start(AttributionConfig config) {
    // Returning before `started` is set lets a later call with a token still start the SDK.
    if (config.appToken.empty()) {
        Engine::Log::Error("[Attribution] no app token given; the attribution SDK is not started");
        return;
    }
    // A second Start is ignored entirely, including its callback.
    if (state->started) return;
    state->started = true;
    state->attributionChanged = std::move(config.attributionChanged);
    file.Append({{"session_start", config.appToken},
                 {"environment", config.environment == AttributionEnvironment::Production ? "production" : "sandbox"}});
    std::weak_ptr<State> weak = state;
    Engine::StartRoutine(nullptr, CoAfterRealtime(attributionDelaySeconds, [this, weak] {
        if (auto alive = weak.lock()) {
            // Set before Deliver, which runs only once: a callback that asks for the attribution
            // again then gets the next-frame answer instead of joining a queue nobody will empty.
            alive->attributed = true;
            Deliver();
        }
    }));
}

void DesktopAttributionSdk::Deliver() {
    Attribution current = attribution;
    auto callbacks = std::move(state->waiting);
    state->waiting.clear();
    if (state->attributionChanged) state->attributionChanged(current);
    // GetAttribution queues callbacks unchecked, so empty ones are skipped here.
    for (auto& callback : callbacks)
        if (callback) callback(current);
}

void DesktopAttributionSdk::GetAttribution(std::function<void(const Attribution&)> callback) {
    if (!state->started || !state->attributed) {
        state->waiting.push_back(std::move(callback));
        return;
    }
    std::weak_ptr<State> weak = state;
    // The answer is the attribution as it stands now, even if the public field changes before the
    // next frame.
    Attribution current = attribution;
    Engine::StartRoutine(nullptr, CoNextFrame([weak, current, callback = std::move(callback)] {
        if (!weak.expired() && callback) callback(current);
    }));
}

void DesktopAttributionSdk::TrackEvent(const AttributionEvent& event) {
    if (!state->started) return;
    Engine::Json line = {{"event", event.token}};
    // A revenue of 0 is still written, because only an unset value counts as no revenue; currency
    // is recorded only alongside revenue.
    if (event.revenue) {
        line["revenue"] = *event.revenue;
        line["currency"] = event.currency;
    }
    if (!event.deduplicationId.empty()) line["deduplication_id"] = event.deduplicationId;
    file.Append(line);
}

void DesktopAttributionSdk::TrackAdRevenue(const AdRevenue& revenue) {
    if (!state->started) return;
    file.Append({{"ad_revenue", revenue.source},
                 {"revenue", revenue.revenue},
                 {"currency", revenue.currency},
                 {"network", revenue.adRevenueNetwork},
                 {"unit", revenue.adRevenueUnit},
                 {"placement", revenue.adRevenuePlacement}});
}

}  // namespace Norvik::Sdk
