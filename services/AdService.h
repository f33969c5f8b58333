#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "services/HubLinks.h"
#include "services/sdk/AdSdk.h"

namespace Engine {
class Button;
}

namespace Norvik::HyperCasual {

/// Drives the ad-mediation SDK: initialises it, keeps one interstitial and one rewarded ad
/// loaded with its own timer-driven retries, shows full-screen ads as routines, shows the
/// bottom banner once it first loads, offers an emergency "next" button when an ad does not hand
/// control back, resets the audio device after every full-screen ad, and reports revenue,
/// clicks and display failures to `Analytics`. Ticked by the service hub once it is ready.
///
/// Each ad format has one load timer `t`: t > 1e10 loaded (written as the largest float);
/// 0 < t < 1e10 waiting, counting down to a load request; −1e10 < t ≤ 0 load in flight (written
/// as 0), polled for readiness; t ≤ −1e10 idle (written as the most negative float).
class AdService final : public Engine::Component, public IHubAdService {
public:
    static constexpr float loadedTimer = std::numeric_limits<float>::max();
    static constexpr float idleTimer = -std::numeric_limits<float>::max();
    static constexpr float timerThreshold = 1e10f;
    static constexpr float loadAtNextTick = 0.001f;  ///< seconds; a waiting timer that loads at the next tick
    static constexpr int maxBackOffExponent = 6;     ///< retry delays double from 2 s up to 2^6 = 64 s

    // Settings
    float emergencyNextButtonWaitTime = 5.0f;  ///< seconds of an unclosed full-screen ad before the button shows
    float checkLoadStateInterval = 1.0f;       ///< seconds between readiness polls of loads in flight
    Engine::Ref<Engine::Button> emergencyNextButton;  ///< on the service canvas; may be absent

    /// The mediation SDK; when none is set at `CoStart`, the desktop stand-in.
    std::shared_ptr<Sdk::IAdSdk> sdk;

    // --- IHubAdService -----------------------------------------------------------------------
    Engine::Routine CoStart(SystemService& systemService, Analytics& analytics,
                            std::shared_ptr<AdKeys> adKeys) override;
    void ManualUpdate() override;
    bool Playing() const override { return playing; }
    /// The emergency button is on screen.
    bool AnyVisible() const override;
    bool IsInChina() const override { return isInChina; }

    // --- showing -----------------------------------------------------------------------------
    /// Shows the interstitial when it is loaded and waits until it is closed; ends at once when
    /// an ad is already playing or none is loaded (then "nv_interstitial_not_ready").
    Engine::Routine CoShowInterstitial(std::string placement);
    /// Shows the rewarded ad when it is loaded and waits until it is closed; read
    /// `LastRewardedReceived` afterwards.
    Engine::Routine CoShowRewarded();
    /// Asks for a rewarded ad, unless one is loaded or loading.
    void LoadRewarded();
    /// Hides the banner at the next tick.
    void HideBanner() { bannerDisableRequested = true; }
    void ShowMediationDebugger();
    void ShowCreativeDebugger();
    void OnClickEmergencyNextButton();

    // --- state -------------------------------------------------------------------------------
    bool LastAdShown() const { return lastAdShown; }
    bool LastRewardedReceived() const { return lastRewardedReceived; }
    bool Ready() const { return ready; }
    bool RewardedReady() const { return rewardedLoadTimer > timerThreshold; }
    bool InterstitialReady() const { return interstitialLoadTimer > timerThreshold; }
    bool IsRewardedQueued() const { return IsQueued(rewardedLoadTimer); }
    bool IsInterstitialQueued() const { return IsQueued(interstitialLoadTimer); }
    bool IsRewardedLoading() const { return IsLoading(rewardedLoadTimer); }
    bool IsInterstitialLoading() const { return IsLoading(interstitialLoadTimer); }
    float InterstitialLoadTimer() const { return interstitialLoadTimer; }
    float RewardedLoadTimer() const { return rewardedLoadTimer; }
    std::int32_t InterstitialLoadFailCount() const { return interstitialLoadFailCount; }
    std::int32_t RewardedLoadFailCount() const { return rewardedLoadFailCount; }

    void Describe(Engine::Fields& f) override;
    void OnDestroy() override;

private:
    static bool IsQueued(float t) { return -timerThreshold < t && t < timerThreshold; }
    static bool IsLoading(float t) { return -timerThreshold < t && t <= 0.0f; }
    static bool IsWaiting(float t) { return 0.0f < t && t < timerThreshold; }

    void RegisterCallbacks();
    void LoadInterstitialInternal();
    void LoadRewardedInternal();
    static void OnLoadFailed(std::int32_t& failCount, float& timer, const char* label);
    void Poll(float& timer, std::int32_t& failCount, bool ready);
    Engine::Routine CoWaitAd();
    void SetEmergencyButtonVisible(bool visible);
    void ResetAudioDevice();
    /// `Analytics` while the hub that owns it is alive.
    Analytics* AnalyticsOrNull() const;
    void AddRevenue(const char* userPlacement, const Sdk::AdInfo& info);
    void ReportClick(bool& alreadyReported, const char* placement);
    void OnRewardedClosed();

    // SDK callbacks
    void OnInterstitialHidden();
    void OnInterstitialDisplayFailed();
    void OnInterstitialRevenuePaid(const Sdk::AdInfo& info);
    void OnInterstitialLoadFailed();
    void OnInterstitialClicked();
    void OnRewardedHidden();
    void OnRewardedDisplayFailed();
    void OnRewardedRevenuePaid(const Sdk::AdInfo& info);
    void OnRewardedReceived();
    void OnRewardedLoadFailed();
    void OnRewardedClicked();
    void OnBannerRevenuePaid(const Sdk::AdInfo& info);
    void OnBannerClicked();
    void OnFirstBannerLoaded();

    bool playing = false;
    bool lastAdShown = false;
    bool lastRewardedReceived = false;
    bool isInChina = false;
    Engine::Ref<SystemService> systemService;
    Analytics* analytics = nullptr;  ///< owned by the hub
    std::shared_ptr<AdKeys> adKeys;
    std::string interstitialAdUnitId, rewardedAdUnitId, bannerAdUnitId;
    bool ready = false;
    std::int32_t interstitialLoadFailCount = 0;
    std::int32_t rewardedLoadFailCount = 0;
    float interstitialLoadTimer = idleTimer;
    float rewardedLoadTimer = idleTimer;
    float loadStateCheckTimer = 0.0f;  ///< seconds to the next readiness poll
    bool bannerDisableRequested = false;
    bool currentBannerClicked = false;
    bool currentFullScreenAdClicked = false;
    int emergencyButtonListener = 0;
    int firstBannerLoadedSubscription = 0;
    std::vector<std::function<void()>> unsubscribers;
};

}  // namespace Norvik::HyperCasual
