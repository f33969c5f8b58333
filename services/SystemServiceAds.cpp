// The service hub's ad operations: interstitial pacing by play time, the once-per-install review
// prompt, rewarded ads, the banner request, the no-connection window and the SDK debug screens.

#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "services/AdService.h"
#include "services/NoConnectionWindow.h"
#include "services/SoundManager.h"
#include "services/StoreReview.h"
#include "services/SystemService.h"

namespace Norvik::HyperCasual {

namespace {

constexpr float kAdSoundFadeSeconds = 0.5f;

std::string NumberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

// The cast gives null both when no ad service is linked and when the link holds another
// `IHubAdService`, so callers test the result before using it.
AdService* SystemService::Ads() const { return dynamic_cast<AdService*>(adService.get()); }

bool SystemService::RewardedReady() const { return Ads() && Ads()->RewardedReady(); }
bool SystemService::InterstitialReady() const { return Ads() && Ads()->InterstitialReady(); }
bool SystemService::LastRewardedReceived() const { return Ads() && Ads()->LastRewardedReceived(); }

void SystemService::LoadRewarded() {
    if (AdService* ads = Ads()) ads->LoadRewarded();
}

void SystemService::HideBanner() {
    if (AdService* ads = Ads()) ads->HideBanner();
}

void SystemService::ShowMediationDebugger() {
    if (AdService* ads = Ads()) ads->ShowMediationDebugger();
}

void SystemService::ShowCreativeDebugger() {
    if (AdService* ads = Ads()) ads->ShowCreativeDebugger();
}

void SystemService::InitNoConnectionWindow(int torrelanceSeconds) {
    NoConnectionWindow* window = NoConnectionWindow::Instantiate(canvasTransform.get());
    if (!window) return;
    // The window is started before it is linked. When none could be made, the method has already
    // returned and an earlier link stays.
    window->ManualStart(torrelanceSeconds);
    noConnectionWindow = Engine::Ref<IHubNoConnectionWindow>(window, window);
}

float SystemService::FadeOutSoundForAd() {
    auto* sound = dynamic_cast<SoundManager*>(soundManager.get());
    if (!sound) return 0.0f;
    sound->StopAllSe();
    // Read before the fade begins, because this is the level `FadeInSoundAfterAd` has to bring
    // back.
    float remembered = sound->MasterVolume();
    sound->FadeMasterVolume(sound->SilenceThresholdDb(), kAdSoundFadeSeconds);
    return remembered;
}

void SystemService::FadeInSoundAfterAd(float masterVolume) {
    if (auto* sound = dynamic_cast<SoundManager*>(soundManager.get()))
        sound->FadeMasterVolume(masterVolume, kAdSoundFadeSeconds);
}

// Runs in a fixed order: the no-connection window, then the review prompt, then the ad. The hub
// may be destroyed during a wait, so `self` is tested after each one before a member is touched.
// `lastInterstitialShown` is cleared first, so every early exit reads as not shown.
Engine::Routine SystemService::CoTryShowInterstitial(float interval, std::string placement) {
    Engine::Ref<SystemService> self(this);
    lastInterstitialShown = false;

    if (auto* window = dynamic_cast<NoConnectionWindow*>(noConnectionWindow.get())) {
        co_await window->CoTryShow();
        if (!self) co_return;
    }

    // With the default of 1200 seconds, a call at 1199 goes on to the ad and one at 1200 asks for
    // the review. The review takes the ad's place in that call and leaves `interstitialTimer`
    // running.
    if (!saveData.reviewRequested && saveData.totalPlayTime >= reviewRequestTimeInSeconds) {
        Engine::Log::Info("StoreReview: " + NumberText(saveData.totalPlayTime) + " >= " +
                              std::to_string(reviewRequestTimeInSeconds),
                          this);
        Engine::Routine review = storeReview ? storeReview->CoRequestReview() : StoreReview::CoRequestReview();
        co_await std::move(review);
        if (!self) co_return;
        // Sent and recorded whatever the review service answered, so it is never asked again.
        if (analytics) analytics->AddEvent("nv_store_review", {});
        saveData.reviewRequested = true;
        Save();
        co_return;
    }

    AdService* ads = Ads();
    // The bound is inclusive: for an interval of 30, a timer at 29.5 returns here and one at 30
    // goes on. The sound is not touched before this test passes.
    if (!ads || interstitialTimer < interval) co_return;
    float masterVolume = FadeOutSoundForAd();
    co_await ads->CoShowInterstitial(placement);
    if (!self) co_return;
    FadeInSoundAfterAd(masterVolume);
    // The service is looked up again because the link may have changed during the wait. The timer
    // restarts only after an ad was shown, so a failed one leaves the next call free to try at
    // once.
    if ((ads = Ads()) && ads->LastAdShown()) {
        interstitialTimer = 0.0f;
        lastInterstitialShown = true;
    }
}

// Has no pacing: neither the interval nor `interstitialTimer` plays a part.
Engine::Routine SystemService::CoShowRewarded() {
    Engine::Ref<SystemService> self(this);
    AdService* ads = Ads();
    if (!ads) co_return;
    float masterVolume = FadeOutSoundForAd();
    co_await ads->CoShowRewarded();
    if (!self) co_return;
    FadeInSoundAfterAd(masterVolume);
}

}  // namespace Norvik::HyperCasual
