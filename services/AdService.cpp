/*
 * Loads and shows interstitial, rewarded and banner ads through an SDK object and reports revenue,
 * clicks and errors to analytics. `CoStart` must finish first: it initialises the SDK, subscribes
 * the callbacks and sets `ready`, without which `ManualUpdate` does nothing. Each full-screen ad
 * has one timer that is also its load state: a countdown to the next attempt, 0 while a load is in
 * flight, or a constant for idle or loaded. The show coroutines set `playing` and wait until an
 * SDK callback or the emergency button clears it; the callbacks also schedule the next load.
 */
#include "services/AdService.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "engine/audio/AudioDevice.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/resources/Fields.h"
#include "engine/ui/Button.h"
#include "services/AdKeys.h"
#include "services/Analytics.h"
#include "services/SystemService.h"
#include "services/sdk/DesktopAdSdk.h"

namespace Norvik::HyperCasual {

ENGINE_COMPONENT(AdService);

namespace {

std::string NumberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

bool CountryIsChina(std::string countryCode) {
    std::transform(countryCode.begin(), countryCode.end(), countryCode.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Three tests are needed because no spelling contains another: "CHN" has no "CN" in it, and
    // "CHINA" has neither. A match anywhere counts, so "zh-cn" passes too.
    return countryCode.find("CN") != std::string::npos || countryCode.find("CHN") != std::string::npos ||
           countryCode.find("CHINA") != std::string::npos;
}

}  // namespace

void AdService::Describe(Engine::Fields& f) {
    f("emergencyNextButtonWaitTime", emergencyNextButtonWaitTime);
    f("checkLoadStateInterval", checkLoadStateInterval);
    f("emergencyNextButton", emergencyNextButton);
}

void AdService::OnDestroy() {
    for (auto& unsubscribe : unsubscribers) unsubscribe();
    unsubscribers.clear();
    if (emergencyNextButton && emergencyButtonListener) emergencyNextButton->onClick.RemoveListener(emergencyButtonListener);
}

// Gives null until `CoStart` has set the hub, so callers test the result before reporting.
Analytics* AdService::AnalyticsOrNull() const { return systemService ? analytics : nullptr; }

// --- start -----------------------------------------------------------------------------------

Engine::Routine AdService::CoStart(SystemService& hub, Analytics& hubAnalytics, std::shared_ptr<AdKeys> keys) {
    // The component can be destroyed while the coroutine is suspended, so `self` is tested after
    // each wait before a member is touched.
    Engine::Ref<AdService> self(this);
    systemService = &hub;
    analytics = &hubAnalytics;
    // The base keys have empty ad unit ids, which switch off the subscriptions and the shows
    // below.
    adKeys = keys ? std::move(keys) : std::make_shared<AdKeys>();
    interstitialAdUnitId = adKeys->MaxInterstitialAdUnitId();
    rewardedAdUnitId = adKeys->MaxRewardedAdUnitId();
    bannerAdUnitId = adKeys->MaxBannerAdUnitId();
    loadStateCheckTimer = checkLoadStateInterval;
    // Rewarded ads start idle and wait for `LoadRewarded`, while `RegisterCallbacks` schedules the
    // first interstitial at once.
    rewardedLoadTimer = idleTimer;

    if (emergencyNextButton) {
        emergencyButtonListener = emergencyNextButton->onClick.AddListener([self] {
            if (self) self->OnClickEmergencyNextButton();
        });
    }
    SetEmergencyButtonVisible(false);

    // An SDK that is already set is kept; the desktop one is the fallback.
    if (!sdk) sdk = std::make_shared<Sdk::DesktopAdSdk>();
    sdk->Initialize();
    while (!sdk->IsInitialized()) {
        co_await Engine::NextFrame{};
        if (!self) co_return;
    }

    // Runs before `ready` is set, so the handlers are in place when `ManualUpdate` sends the first
    // load.
    RegisterCallbacks();
    isInChina = CountryIsChina(sdk->CountryCode());
    if (systemService) systemService->CheckAdjustNewAttStatus();
    ready = true;
}

void AdService::RegisterCallbacks() {
    Engine::Ref<AdService> self(this);
    std::weak_ptr<Sdk::IAdSdk> weakSdk = sdk;
    // Each callback checks the ad unit (the SDK raises them for every unit) and that the service
    // still lives; each subscription is undone when the service is destroyed.
    auto on = [&](auto& event, const std::string& adUnitId, auto handler) {
        int id = event.Subscribe([self, adUnitId, handler](const std::string& unit, const auto&... rest) {
            if (self && unit == adUnitId) handler(*self.get(), rest...);
        });
        // `event` is a reference into the SDK object, so it may be used only while that object
        // still exists.
        unsubscribers.push_back([weakSdk, &event, id] {
            if (weakSdk.lock()) event.Unsubscribe(id);
        });
        return id;
    };
    using Info = const Sdk::AdInfo&;
    using Error = const Sdk::AdErrorInfo&;

    if (!bannerAdUnitId.empty()) {
        on(sdk->Banner.OnAdRevenuePaid, bannerAdUnitId, [](AdService& s, Info info) { s.OnBannerRevenuePaid(info); });
        on(sdk->Banner.OnAdClicked, bannerAdUnitId, [](AdService& s, Info) { s.OnBannerClicked(); });
        // The id is kept apart because this handler unsubscribes itself after the first load. It
        // is in place before `CreateBanner`, so that load can't be missed.
        firstBannerLoadedSubscription =
            on(sdk->Banner.OnAdLoaded, bannerAdUnitId, [](AdService& s, Info) { s.OnFirstBannerLoaded(); });
        sdk->CreateBanner(bannerAdUnitId, Sdk::BannerPosition::BottomCenter);
        sdk->SetBannerBackgroundColor(bannerAdUnitId, Engine::Color(0.75f, 0.75f, 0.75f, 0.75f));
    }
    if (!interstitialAdUnitId.empty()) {
        Sdk::FullScreenAdEvents& events = sdk->Interstitial;
        on(events.OnAdDisplayFailed, interstitialAdUnitId, [](AdService& s, Error, Info) { s.OnInterstitialDisplayFailed(); });
        on(events.OnAdHidden, interstitialAdUnitId, [](AdService& s, Info) { s.OnInterstitialHidden(); });
        on(events.OnAdRevenuePaid, interstitialAdUnitId, [](AdService& s, Info info) { s.OnInterstitialRevenuePaid(info); });
        on(events.OnAdLoadFailed, interstitialAdUnitId, [](AdService& s, Error) { s.OnInterstitialLoadFailed(); });
        on(events.OnAdClicked, interstitialAdUnitId, [](AdService& s, Info) { s.OnInterstitialClicked(); });
        interstitialLoadTimer = loadAtNextTick;
    }
    if (!rewardedAdUnitId.empty()) {
        Sdk::RewardedAdEvents& events = sdk->Rewarded;
        on(events.OnAdDisplayFailed, rewardedAdUnitId, [](AdService& s, Error, Info) { s.OnRewardedDisplayFailed(); });
        on(events.OnAdHidden, rewardedAdUnitId, [](AdService& s, Info) { s.OnRewardedHidden(); });
        on(events.OnAdRevenuePaid, rewardedAdUnitId, [](AdService& s, Info info) { s.OnRewardedRevenuePaid(info); });
        on(events.OnAdReceivedReward, rewardedAdUnitId,
           [](AdService& s, const Sdk::AdReward&, Info) { s.OnRewardedReceived(); });
        on(events.OnAdLoadFailed, rewardedAdUnitId, [](AdService& s, Error) { s.OnRewardedLoadFailed(); });
        on(events.OnAdClicked, rewardedAdUnitId, [](AdService& s, Info) { s.OnRewardedClicked(); });
    }
}

// --- tick ------------------------------------------------------------------------------------

void AdService::ManualUpdate() {
    if (!ready) return;
    float dt = Engine::Time::unscaledDeltaTime();

    // One countdown per frame, the rewarded ad first; a rewarded load in flight holds both.
    if (IsWaiting(rewardedLoadTimer)) {
        // Unscaled time keeps the countdown running while the game is paused. When it runs out,
        // the load call overwrites the timer: 0 if the request was sent, 2 seconds if the device
        // is offline.
        rewardedLoadTimer -= dt;
        if (rewardedLoadTimer <= 0.0f) LoadRewardedInternal();
    } else if (rewardedLoadTimer > timerThreshold || rewardedLoadTimer <= -timerThreshold) {
        // Reached only when the rewarded timer is neither counting down nor near 0. If both ads
        // have 2 seconds left, the interstitial keeps its 2 until the rewarded countdown and load
        // are over.
        if (IsWaiting(interstitialLoadTimer)) {
            interstitialLoadTimer -= dt;
            if (interstitialLoadTimer <= 0.0f) LoadInterstitialInternal();
        }
    }

    // No loaded event is subscribed for full-screen ads, so success is found by asking the SDK at
    // this interval; failures arrive through callbacks.
    loadStateCheckTimer -= dt;
    if (loadStateCheckTimer <= 0.0f) {
        if (IsLoading(rewardedLoadTimer))
            Poll(rewardedLoadTimer, rewardedLoadFailCount, sdk->IsRewardedAdReady(rewardedAdUnitId));
        if (IsLoading(interstitialLoadTimer))
            Poll(interstitialLoadTimer, interstitialLoadFailCount, sdk->IsInterstitialReady(interstitialAdUnitId));
        loadStateCheckTimer = checkLoadStateInterval;
    }

    // The request stays set until the service is ready, and is cleared once carried out.
    if (bannerDisableRequested && !bannerAdUnitId.empty()) {
        sdk->HideBanner(bannerAdUnitId);
        bannerDisableRequested = false;
    }
}

void AdService::Poll(float& timer, std::int32_t& failCount, bool adReady) {
    if (!adReady) return;
    timer = loadedTimer;
    // The next failure starts again from the shortest delay.
    failCount = 0;
}

// --- loading ---------------------------------------------------------------------------------

void AdService::LoadInterstitialInternal() {
    if (Engine::Application::internetReachability() == Engine::NetworkReachability::NotReachable) {
        // Offline: every attempt is a first failure, so the device retries every 2 s.
        interstitialLoadFailCount = 0;
        OnInterstitialLoadFailed();
        return;
    }
    sdk->LoadInterstitial(interstitialAdUnitId);
    interstitialLoadTimer = 0.0f;
}

void AdService::LoadRewardedInternal() {
    if (Engine::Application::internetReachability() == Engine::NetworkReachability::NotReachable) {
        rewardedLoadFailCount = 0;
        OnRewardedLoadFailed();
        return;
    }
    Engine::Log::Info("LoadRewarded", this);
    sdk->LoadRewardedAd(rewardedAdUnitId);
    rewardedLoadTimer = 0.0f;
}

void AdService::OnLoadFailed(std::int32_t& failCount, float& timer, const char* label) {
    failCount += 1;
    // The delay doubles with each failure in a row: 2, 4, then 8 seconds. `failCount` goes on
    // rising past the cap, but the delay stops there.
    timer = std::pow(2.0f, static_cast<float>(std::min(failCount, maxBackOffExponent)));
    Engine::Log::Info(std::string(label) + std::to_string(failCount) + " t=" + NumberText(timer));
}

void AdService::OnInterstitialLoadFailed() {
    OnLoadFailed(interstitialLoadFailCount, interstitialLoadTimer, "Interstitial Load Failed: ");
}

void AdService::OnRewardedLoadFailed() {
    OnLoadFailed(rewardedLoadFailCount, rewardedLoadTimer, "Rewarded Load Failed: ");
}

void AdService::LoadRewarded() {
    if (RewardedReady() || IsRewardedLoading()) return;
    rewardedLoadTimer = loadAtNextTick;
}

// --- showing ---------------------------------------------------------------------------------

Engine::Routine AdService::CoShowInterstitial(std::string placement) {
    // A second call during an ad returns at once and leaves the running ad's result flags alone.
    if (playing) co_return;
    Engine::Ref<AdService> self(this);
    playing = false;
    lastAdShown = false;
    if (!interstitialAdUnitId.empty()) {
        if (InterstitialReady()) {
            // Set before the SDK call, so a callback raised inside it can still clear the flag;
            // set afterwards, it would leave `CoWaitAd` waiting for an ad that has ended.
            playing = true;
            currentFullScreenAdClicked = false;
            sdk->ShowInterstitial(interstitialAdUnitId, placement);
            co_await CoWaitAd();
            if (!self) co_return;
        } else if (Analytics* a = AnalyticsOrNull()) {
            a->AddEvent("nv_interstitial_not_ready", {});
        }
    }
    SetEmergencyButtonVisible(false);
}

Engine::Routine AdService::CoShowRewarded() {
    if (playing) co_return;
    Engine::Ref<AdService> self(this);
    playing = false;
    lastAdShown = false;
    // `OnRewardedClosed` reads this flag, so a reward from an earlier ad must not remain in it.
    lastRewardedReceived = false;
    if (!rewardedAdUnitId.empty() && RewardedReady()) {
        playing = true;
        currentFullScreenAdClicked = false;
        sdk->ShowRewardedAd(rewardedAdUnitId);
        co_await CoWaitAd();
        if (!self) co_return;
    }
    SetEmergencyButtonVisible(false);
}

Engine::Routine AdService::CoWaitAd() {
    Engine::Ref<AdService> self(this);
    float elapsed = 0.0f;
    while (playing) {
        co_await Engine::NextFrame{};
        if (!self) co_return;
        // The ad may have ended during the awaited frame; without this test the button could
        // appear after it closed.
        if (!playing) break;
        elapsed += Engine::Time::unscaledDeltaTime();
        if (elapsed >= emergencyNextButtonWaitTime) SetEmergencyButtonVisible(true);
    }
    ResetAudioDevice();
}

void AdService::ResetAudioDevice() {
    // A full-screen ad may take the audio output away; reopen it and wake the listener.
    Engine::AudioDevice::Reset();
    Engine::AudioDevice::SetListenerPaused(true);
    Engine::AudioDevice::SetListenerPaused(false);
}

void AdService::SetEmergencyButtonVisible(bool visible) {
    if (emergencyNextButton) emergencyNextButton->gameObject()->SetActive(visible);
}

// Looks at the emergency button alone; a running ad or a banner doesn't count.
bool AdService::AnyVisible() const { return emergencyNextButton && emergencyNextButton->gameObject()->activeSelf(); }

void AdService::OnClickEmergencyNextButton() {
    // Ends `CoWaitAd` at its next check even if the SDK never reports the ad as closed. The ad
    // then counts as shown.
    playing = false;
    lastAdShown = true;
    SetEmergencyButtonVisible(false);
}

void AdService::ShowMediationDebugger() {
    if (sdk) sdk->ShowMediationDebugger();
}

void AdService::ShowCreativeDebugger() {
    if (sdk) sdk->ShowCreativeDebugger();
}

// --- SDK callbacks ---------------------------------------------------------------------------

void AdService::OnInterstitialHidden() {
    playing = false;
    lastAdShown = true;
    interstitialLoadTimer = loadAtNextTick;
}

void AdService::OnInterstitialDisplayFailed() {
    if (Analytics* a = AnalyticsOrNull()) a->AddErrorEvent("AddService.InterstitialDisplayFailed");
    // `lastAdShown` stays false here, which is how a failed display differs from a closed ad.
    playing = false;
    interstitialLoadTimer = loadAtNextTick;
}

// After a reward, no new ad is loaded until `LoadRewarded` asks for one; an ad closed early or not
// displayed is replaced at once. The reward has to be reported before the close for the first case
// to apply.
void AdService::OnRewardedClosed() { rewardedLoadTimer = lastRewardedReceived ? idleTimer : loadAtNextTick; }

void AdService::OnRewardedHidden() {
    playing = false;
    lastAdShown = true;
    OnRewardedClosed();
}

void AdService::OnRewardedDisplayFailed() {
    if (Analytics* a = AnalyticsOrNull()) a->AddErrorEvent("AddService.RewardedDisplayFailed");
    playing = false;
    OnRewardedClosed();
}

void AdService::OnRewardedReceived() { lastRewardedReceived = true; }

void AdService::AddRevenue(const char* userPlacement, const Sdk::AdInfo& info) {
    // Impressions without a positive revenue are not reported.
    if (info.revenue <= 0.0) return;
    if (Analytics* a = AnalyticsOrNull())
        a->AddRevenueEvent(userPlacement, info.revenue, info.networkName, info.adUnitIdentifier, info.placement);
}

void AdService::OnInterstitialRevenuePaid(const Sdk::AdInfo& info) { AddRevenue("interstitial", info); }
void AdService::OnRewardedRevenuePaid(const Sdk::AdInfo& info) { AddRevenue("rewarded", info); }

void AdService::OnBannerRevenuePaid(const Sdk::AdInfo& info) {
    currentBannerClicked = false;  // a new banner impression
    AddRevenue("banner", info);
}

// Reports one click per impression: three taps on an ad send one event. Interstitial and rewarded
// ads can share a flag because `playing` lets one run at a time, and each show clears it.
void AdService::ReportClick(bool& alreadyReported, const char* placement) {
    if (alreadyReported) return;
    alreadyReported = true;
    if (Analytics* a = AnalyticsOrNull()) a->AddEvent("nv_ad_click", {Analytics::Param("placement", placement)});
}

void AdService::OnInterstitialClicked() { ReportClick(currentFullScreenAdClicked, "interstitial"); }
void AdService::OnRewardedClicked() { ReportClick(currentFullScreenAdClicked, "rewarded"); }
void AdService::OnBannerClicked() { ReportClick(currentBannerClicked, "banner"); }

void AdService::OnFirstBannerLoaded() {
    sdk->ShowBanner(bannerAdUnitId);
    // Later loads must not call `ShowBanner` again, or a banner hidden by `ManualUpdate` would
    // come back. An id of 0 means no subscription.
    if (firstBannerLoadedSubscription) sdk->Banner.OnAdLoaded.Unsubscribe(firstBannerLoadedSubscription);
    firstBannerLoadedSubscription = 0;
}

}  // namespace Norvik::HyperCasual
