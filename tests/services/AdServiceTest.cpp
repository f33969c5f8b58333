// The ad service, the hub's interstitial pacing and the review prompt, run the way the game runs
// them: a real hub and ad service in a headless world stepped with a fixed frame time, with the
// mediation SDK's desktop test mode as the only stand-in (its delays, fill and failures set per
// case).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Routine.h"
#include "engine/platform/Application.h"
#include "engine/platform/Pointer.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "services/AdKeys.h"
#include "services/AdService.h"
#include "services/StoreReview.h"
#include "services/sdk/DesktopAdSdk.h"
#include "tests/services/AdTestSupport.h"
#include "tests/services/ServicesTestSupport.h"

namespace {

using namespace AdTest;
using ServicesTest::LogCapture;

// --- loading ---------------------------------------------------------------------------------

TEST(AdServiceLoading, FirstInterstitialLoadIsRequestedAtTheFirstTickAndReadyByTheNextPoll) {
    AdRun ad;
    ad.Start();
    // Start leaves the ad service idle; its load countdown is handled in the frames that follow.
    EXPECT_FALSE(ad.ads->IsInterstitialLoading()) << "no load before the first tick";
    ad.Frame();
    EXPECT_TRUE(ad.ads->IsInterstitialLoading());
    // Requests are counted per ad unit, so loads of other ad types do not affect this number.
    EXPECT_EQ(ad.sdk->LoadRequestCount(ad.Keys()->MaxInterstitialAdUnitId()), 1);
    // The SDK fills after 0.5 s; the next poll (at most 1 s later) sees it.
    ad.Play(0.5f + ad.ads->checkLoadStateInterval);
    EXPECT_TRUE(ad.ads->InterstitialReady());
    EXPECT_FALSE(ad.ads->IsRewardedQueued()) << "the rewarded ad stays idle until asked for";
}

// The wait after failure n is 2 to the power n, held at 64: the first failure waits 2 s, the sixth
// 64 s, and so do the seventh and eighth.
TEST(AdServiceLoading, LoadFailuresBackOffFromTwoToSixtyFourSecondsAndASuccessResetsTheCount) {
    DesktopAdSdkSettings settings = QuickSdk();
    // With a fill rate of zero every load fails, which drives the count up one step at a time.
    settings.fillRate = 0.0f;
    settings.loadDelaySeconds = 0.25f;
    AdRun ad(settings);
    LogCapture log;
    ad.Start();

    std::vector<float> delays;
    for (int failure = 1; failure <= 8; ++failure) {
        // Stops at the frame in which the count goes up, before the new wait has begun to run
        // down, so the timer can be compared with whole seconds. The limit of 120 s leaves room
        // for the longest wait of 64 s plus the load.
        ASSERT_TRUE(ad.PlayUntil([&] { return ad.ads->InterstitialLoadFailCount() == failure; }, 120.0f))
            << "failure " << failure;
        delays.push_back(ad.ads->InterstitialLoadTimer());
    }
    EXPECT_EQ(delays, (std::vector<float>{2, 4, 8, 16, 32, 64, 64, 64}));
    EXPECT_EQ(log.Count(Engine::LogType::Log, "Interstitial Load Failed: 7 t=64"), 1);

    // Changed on the running SDK, so the next attempt succeeds. Up to 64 s of waiting are still
    // ahead, which the limit of 80 s covers.
    ad.sdk->settings.fillRate = 1.0f;
    ASSERT_TRUE(ad.PlayUntil([&] { return ad.ads->InterstitialReady(); }, 80.0f));
    EXPECT_EQ(ad.ads->InterstitialLoadFailCount(), 0);
}

TEST(AdServiceLoading, InterstitialRetryWaitsWhileTheRewardedAdIsQueued) {
    DesktopAdSdkSettings settings = QuickSdk();
    settings.fillRate = 0.0f;
    // Longer than the 5 s played below, so the rewarded load is still in flight when the
    // interstitial's timer is compared.
    settings.loadDelaySeconds = 6.0f;
    AdRun ad(settings);
    ad.Start();
    ASSERT_TRUE(ad.PlayUntil([&] { return ad.ads->InterstitialLoadFailCount() == 1; }, 10.0f));
    float interstitialTimer = ad.ads->InterstitialLoadTimer();  // waiting 2 s

    ad.ads->LoadRewarded();
    ad.Frame();  // the rewarded countdown takes this frame
    ASSERT_TRUE(ad.ads->IsRewardedLoading());
    ad.Play(5.0f);  // rewarded load in flight
    // Five seconds would have used up the 2 s wait if the interstitial's countdown had been
    // running alongside.
    EXPECT_FLOAT_EQ(ad.ads->InterstitialLoadTimer(), interstitialTimer);
    ASSERT_TRUE(ad.PlayUntil([&] { return ad.ads->RewardedLoadFailCount() == 1; }, 5.0f));
    // One second is half of the rewarded ad's own wait, so its retry has not started and the
    // interstitial still has to hold back.
    ad.Play(1.0f);  // rewarded waiting its 2 s: still the rewarded ad's turn
    EXPECT_FLOAT_EQ(ad.ads->InterstitialLoadTimer(), interstitialTimer);
}

TEST(AdServiceLoading, OfflineDeviceRetriesEveryTwoSecondsWithoutAskingTheSdk) {
    AdRun ad;
    ad.Start();
    LogCapture log;
    // Set before the first frame, so not even the first load reaches the SDK. The override is not
    // part of AdRun, and the call further down puts a reachable network back.
    Engine::Application::SetInternetReachabilityOverride(Engine::NetworkReachability::NotReachable);
    ad.Play(7.0f);
    EXPECT_EQ(ad.sdk->LoadRequestCount(ad.Keys()->MaxInterstitialAdUnitId()), 0);
    // Several attempts fail in these 7 s, yet the count stays at 1. Being offline does not
    // lengthen the wait, so loading resumes soon after the network returns.
    EXPECT_EQ(ad.ads->InterstitialLoadFailCount(), 1);
    // With a try about every 2 s, 7 s hold attempts near 0, 2, 4 and 6 s; asking for three leaves
    // some slack.
    EXPECT_GE(log.Count(Engine::LogType::Log, "Interstitial Load Failed: 1 t=2"), 3);

    Engine::Application::SetInternetReachabilityOverride(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_TRUE(ad.PlayUntil([&] { return ad.ads->InterstitialReady(); }, 5.0f));
}

// Both halves load and show a rewarded ad and differ in whether the SDK grants the reward. The hub
// reports the reward, the ad service whether an ad was shown, and the reward decides if another
// load is queued.
TEST(AdServiceLoading, RewardedAdIsLoadedOnRequestAndGoesIdleAfterItsRewardIsGranted) {
    AdRun ad;
    ad.Start();
    ad.ads->LoadRewarded();
    ASSERT_TRUE(ad.PlayUntil([&] { return ad.ads->RewardedReady(); }, 5.0f));
    ASSERT_TRUE(ad.RunToEnd(ad.run.hub->CoShowRewarded()));
    EXPECT_TRUE(ad.run.hub->LastRewardedReceived());
    EXPECT_TRUE(ad.ads->LastAdShown());
    EXPECT_FALSE(ad.ads->IsRewardedQueued()) << "granted: no reload";

    ad.sdk->settings.grantReward = false;
    // Asked for again because the granted reward left the rewarded ad idle.
    ad.ads->LoadRewarded();
    ASSERT_TRUE(ad.PlayUntil([&] { return ad.ads->RewardedReady(); }, 5.0f));
    ASSERT_TRUE(ad.RunToEnd(ad.run.hub->CoShowRewarded()));
    EXPECT_FALSE(ad.run.hub->LastRewardedReceived());
    EXPECT_TRUE(ad.ads->IsRewardedQueued()) << "closed without reward: loads again";
}

// --- pacing ----------------------------------------------------------------------------------

TEST(InterstitialPacing, FiftyNineSecondsOfPlayShowNothingSixtyShowOneAndResetTheTimer) {
    AdRun ad;
    ad.Start();
    // An ad is ready before the timing starts, so a missing ad cannot be the reason why nothing
    // shows at 59 s.
    ASSERT_TRUE(ad.PlayUntil([&] { return ad.ads->InterstitialReady(); }, 5.0f));
    // Drops the time spent waiting for the load, so that the seconds played below are what the
    // timer holds.
    ad.run.hub->ResetInterstitialTimer();
    ad.Play(59.0f);
    EXPECT_FALSE(ad.run.hub->WillShowInterstitial(60.0f, 0.0f));
    // The second argument is time added in advance: 59 + 1 reaches the 60 s interval, while 59 + 0
    // does not.
    EXPECT_TRUE(ad.run.hub->WillShowInterstitial(60.0f, 1.0f));
    ASSERT_TRUE(ad.RunToEnd(ad.run.hub->CoTryShowInterstitial(60.0f)));
    EXPECT_FALSE(ad.run.hub->LastInterstitialShown());
    EXPECT_EQ(ad.sdk->ShowRequestCount(), 0);

    ad.Play(1.0f);
    // Guards the next step: if the summed frame times fell short of 60, the show would be refused
    // for the wrong reason.
    ASSERT_GE(ad.run.hub->InterstitialTimer(), 60.0f);
    ASSERT_TRUE(ad.RunToEnd(ad.run.hub->CoTryShowInterstitial(60.0f)));
    EXPECT_TRUE(ad.run.hub->LastInterstitialShown());
    EXPECT_EQ(ad.sdk->ShowRequestCount(), 1);
    // The count starts again with the shown ad, so the full interval has to pass before the next
    // one.
    EXPECT_LT(ad.run.hub->InterstitialTimer(), 1.0f);
}

TEST(InterstitialPacing, PlayTimeStandsStillWhileTheAdShows) {
    DesktopAdSdkSettings settings = QuickSdk();
    // Keeps the ad open through the 2.5 s measured below; the last half second falls within the
    // wait for the routine to end.
    settings.autoCloseSeconds = 3.0f;
    AdRun ad(settings);
    ad.Start();
    ASSERT_TRUE(ad.PlayUntil([&] { return ad.ads->InterstitialReady(); }, 5.0f));
    // An interval of 0 makes the ad due at once. The routine runs up to its first wait inside this
    // call, so the ad is already up without a frame in between.
    Engine::RoutineHandle show = Engine::StartRoutine(ad.run.hub, ad.run.hub->CoTryShowInterstitial(0.0f));
    ASSERT_NE(ad.sdk->ShownAd(), nullptr);
    double total = ad.TotalPlayTime();
    float level = ad.run.hub->LevelTime();
    ad.Play(2.5f);
    EXPECT_DOUBLE_EQ(ad.TotalPlayTime(), total);
    EXPECT_FLOAT_EQ(ad.run.hub->LevelTime(), level);
    ASSERT_TRUE(ad.PlayUntil([&] { return !show.IsRunning(); }, 2.0f));
    // Playing on after the close shows that the clocks were paused and not stopped for good.
    ad.Play(1.0f);
    EXPECT_GT(ad.TotalPlayTime(), total);
}

// A due ad that is not loaded must leave the timer as it is. If it were reset, the next chance
// would be another 60 s of play away.
TEST(InterstitialPacing, DueButNotLoadedReportsNotReadyAndKeepsTheTimer) {
    DesktopAdSdkSettings settings = QuickSdk();
    settings.fillRate = 0.0f;
    AdRun ad(settings);
    ad.Start();
    ad.Play(61.0f);
    float timer = ad.run.hub->InterstitialTimer();
    ASSERT_TRUE(ad.RunToEnd(ad.run.hub->CoTryShowInterstitial(60.0f)));
    EXPECT_FALSE(ad.run.hub->LastInterstitialShown());
    EXPECT_GE(ad.run.hub->InterstitialTimer(), timer) << "the next level end tries again";
    EXPECT_EQ(ad.EventCount("nv_interstitial_not_ready"), 1);
}

TEST(InterstitialPacing, ReviewPromptReplacesOneInterstitialAtTwentyMinutesAndNeverAgain) {
    using Norvik::Sdk::ReviewErrorCode;
    struct Case {
        ReviewErrorCode requestError, launchError;
        int expectedErrors;
    };
    // Besides the successful prompt, one case fails in the request and one in the launch. Both
    // failures log one error and still use up the prompt.
    for (Case c : {Case{ReviewErrorCode::NoError, ReviewErrorCode::NoError, 0},
                   Case{ReviewErrorCode::PlayStoreNotFound, ReviewErrorCode::NoError, 1},
                   Case{ReviewErrorCode::NoError, ReviewErrorCode::ErrorLaunchingFlow, 1}}) {
        // A new flow per case starts its request count at zero.
        auto review = std::make_shared<Norvik::Sdk::DesktopReviewFlow>();
        review->requestError = c.requestError;
        review->launchError = c.launchError;
        Norvik::StoreReview::SetReviewFlow(review);
        AdRun ad;
        ad.Start();
        ad.Play(1199.0f);
        // More than 60 s have passed, so an interstitial is due and takes its turn. Play time
        // stands still while it shows, which keeps the total just short of 1200 s.
        ASSERT_TRUE(ad.RunToEnd(ad.run.hub->CoTryShowInterstitial(60.0f)));
        EXPECT_EQ(review->requestCount, 0) << "before 1200 s an interstitial is shown instead";
        EXPECT_TRUE(ad.run.hub->LastInterstitialShown());

        ad.Play(1.0f);
        // Opened this late so that it holds the messages of the review call and not those of the
        // 20 minutes before.
        LogCapture log;
        // The timer was reset by the ad a second ago; an interval of 0 keeps that from blocking
        // the call, so the total play time decides.
        ASSERT_TRUE(ad.RunToEnd(ad.run.hub->CoTryShowInterstitial(0.0f)));
        EXPECT_EQ(review->requestCount, 1);
        EXPECT_EQ(ad.sdk->ShowRequestCount(), 1) << "no interstitial in the review call";
        EXPECT_FALSE(ad.run.hub->LastInterstitialShown());
        EXPECT_EQ(log.Count(Engine::LogType::Log, "StoreReview: "), 1);
        EXPECT_EQ(log.Count(Engine::LogType::Error), c.expectedErrors);
        EXPECT_TRUE(ad.run.hub->GetSaveData().reviewRequested);
        // Read from the store and not from the hub's memory: the flag has to be written in the
        // same call, or ending the game here would lose it.
        EXPECT_NE(ad.run.store->GetString(Norvik::HyperCasual::SystemService::saveDataKey, "")
                      .find("\"reviewRequested\":true"),
                  std::string::npos);

        ASSERT_TRUE(ad.PlayUntil([&] { return ad.ads->InterstitialReady(); }, 5.0f));
        ASSERT_TRUE(ad.RunToEnd(ad.run.hub->CoTryShowInterstitial(0.0f)));
        // Play time is still beyond 1200 s, so it is the saved flag that holds the prompt back and
        // lets interstitials through again.
        EXPECT_EQ(review->requestCount, 1);
        EXPECT_TRUE(ad.run.hub->LastInterstitialShown());
        EXPECT_EQ(ad.EventCount("nv_store_review"), 1);
    }
    // The flow is set globally, so it is cleared to keep the last case's flow out of later tests.
    Norvik::StoreReview::SetReviewFlow(nullptr);
}

// --- failures while showing ------------------------------------------------------------------

TEST(InterstitialShow, AnAdThatNeverClosesOffersTheEmergencyButtonAfterFiveSecondsAndItsClickCountsAsShown) {
    DesktopAdSdkSettings settings = QuickSdk();
    // A negative time means the SDK does not close the ad by itself, which stands for an ad whose
    // close is never reported.
    settings.autoCloseSeconds = -1.0f;
    AdRun ad(settings);
    ad.Start();
    ASSERT_TRUE(ad.PlayUntil([&] { return ad.ads->InterstitialReady(); }, 5.0f));
    Engine::RoutineHandle show = Engine::StartRoutine(ad.run.hub, ad.run.hub->CoTryShowInterstitial(0.0f));
    ASSERT_TRUE(ad.ads->Playing());
    // The two steps lie on either side of the 5 s limit: 4.75 s is too early, 4.75 + 0.5 = 5.25 s
    // is past it.
    ad.Play(4.75f);
    EXPECT_FALSE(ad.ads->AnyVisible());
    ad.Play(0.5f);
    ASSERT_TRUE(ad.ads->AnyVisible());
    ASSERT_TRUE(ad.run.hub->canvas->enabled()) << "the service canvas shows the button";

    // The tap ends the show without a close from the SDK. The waiting routine then finishes and
    // the hub counts the ad as shown, so the player is not held up.
    ad.TapButton();
    EXPECT_FALSE(ad.ads->Playing());
    ASSERT_TRUE(ad.PlayUntil([&] { return !show.IsRunning(); }, 1.0f));
    EXPECT_TRUE(ad.ads->LastAdShown());
    EXPECT_TRUE(ad.run.hub->LastInterstitialShown());
    EXPECT_FALSE(ad.ads->AnyVisible());
}

TEST(InterstitialShow, DisplayFailureIsReportedLeavesTheAdUnshownAndReloads) {
    DesktopAdSdkSettings settings = QuickSdk();
    settings.displayFailureRate = 1.0f;
    AdRun ad(settings);
    ad.Start();
    ASSERT_TRUE(ad.PlayUntil([&] { return ad.ads->InterstitialReady(); }, 5.0f));
    // Twice the 5 s interval used below, so the ad is due and the failed display is what stops it.
    ad.Play(10.0f);
    float timer = ad.run.hub->InterstitialTimer();
    // The limit of 2 s is shorter than the 5 s before the emergency button, so a failed display
    // has to end the routine by itself.
    ASSERT_TRUE(ad.RunToEnd(ad.run.hub->CoTryShowInterstitial(5.0f), 2.0f));
    EXPECT_FALSE(ad.ads->LastAdShown());
    EXPECT_FALSE(ad.run.hub->LastInterstitialShown());
    // A failed display must not use up the interval, so the timer keeps running.
    EXPECT_GE(ad.run.hub->InterstitialTimer(), timer);
    EXPECT_TRUE(ad.ads->IsInterstitialQueued()) << "a reload is scheduled";
    ad.Play(1.0f);
    auto errors = ad.run.Events("nv_error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["params"]["arg"], "AddService.InterstitialDisplayFailed");
}

TEST(InterstitialShow, SecondShowWhilePlayingEndsAtOnce) {
    DesktopAdSdkSettings settings = QuickSdk();
    // Keeps the first ad open while the second show is tried.
    settings.autoCloseSeconds = -1.0f;
    AdRun ad(settings);
    ad.Start();
    ASSERT_TRUE(ad.PlayUntil([&] { return ad.ads->InterstitialReady(); }, 5.0f));
    // Started on the ad service directly, which leaves out the hub's pacing: the refusal comes
    // from the service itself.
    Engine::StartRoutine(ad.ads, ad.ads->CoShowInterstitial("first"));
    Engine::RoutineHandle second = Engine::StartRoutine(ad.ads, ad.ads->CoShowInterstitial("second"));
    // The second routine ends in its first step, before any frame, and sends no show request to
    // the SDK.
    EXPECT_FALSE(second.IsRunning());
    EXPECT_EQ(ad.sdk->ShowRequestCount(), 1);
    ad.sdk->CloseShownAd();
    // The SDK's close ends the playing state within the call, without waiting for a frame.
    EXPECT_FALSE(ad.ads->Playing());
}

// --- clicks and revenue ----------------------------------------------------------------------

TEST(AdServiceReports, OneClickEventPerShownAdAndPerBannerImpression) {
    DesktopAdSdkSettings settings = QuickSdk();
    // Ads stay open until closed by hand, so both clicks land on the same shown ad.
    settings.autoCloseSeconds = -1.0f;
    settings.bannerRefreshSeconds = 3.0f;
    AdRun ad(settings);
    ad.Start();
    for (int shown = 0; shown < 2; ++shown) {
        ASSERT_TRUE(ad.PlayUntil([&] { return ad.ads->InterstitialReady(); }, 5.0f));
        Engine::StartRoutine(ad.ads, ad.ads->CoShowInterstitial(""));
        ad.Frame();
        ad.sdk->ClickShownAd();
        // A second click on the same ad must not add an event, so four clicks on two ads give two
        // events.
        ad.sdk->ClickShownAd();
        ad.sdk->CloseShownAd();
        ad.Frame();
    }
    const std::string banner = Norvik::AdKeys::Instantiate()->MaxBannerAdUnitId();
    ASSERT_TRUE(ad.PlayUntil([&] { return ad.sdk->ShownBanner(banner) != nullptr; }, 5.0f)) << "shown once loaded";
    ad.Frame();
    ad.sdk->ClickBanner(banner);
    ad.sdk->ClickBanner(banner);
    // Half a second more than the 3 s refresh, so one new creative has come in. That makes the
    // last click count while the second one did not: two events from three clicks.
    ad.Play(3.5f);  // a new creative: a new impression
    ad.sdk->ClickBanner(banner);

    ad.Play(1.0f);
    int interstitialClicks = 0, bannerClicks = 0;
    for (const auto& event : ad.run.Events("nv_ad_click")) {
        if (event["params"]["placement"] == "interstitial") ++interstitialClicks;
        if (event["params"]["placement"] == "banner") ++bannerClicks;
    }
    EXPECT_EQ(interstitialClicks, 2);
    EXPECT_EQ(bannerClicks, 2);
}

TEST(AdServiceReports, RevenueIsReportedOnlyWhenAboveZero) {
    // Zero must report nothing. A fraction of a cent must be reported unrounded, since the event
    // is compared with the exact amount.
    for (double revenue : {0.0, 0.004}) {
        DesktopAdSdkSettings settings = QuickSdk();
        settings.interstitialRevenue = revenue;
        // Held at zero in both cases so that banner impressions cannot add events to the count.
        settings.bannerRevenue = 0.0;
        AdRun ad(settings);
        ad.Start();
        ASSERT_TRUE(ad.PlayUntil([&] { return ad.ads->InterstitialReady(); }, 5.0f));
        ASSERT_TRUE(ad.RunToEnd(ad.run.hub->CoTryShowInterstitial(0.0f)));
        auto events = ad.run.Events("nv_revenue");
        ad.Play(1.0f);
        events = ad.run.Events("nv_revenue");
        // The size is checked before the first event is read, and the empty list is the expected
        // result for zero revenue.
        ASSERT_EQ(events.size(), revenue > 0.0 ? 1u : 0u) << "revenue " << revenue;
        if (!events.empty()) {
            EXPECT_EQ(events[0]["params"]["placement"], "interstitial");
            EXPECT_DOUBLE_EQ(events[0]["params"]["revenue"].get<double>(), revenue);
        }
    }
}

TEST(AdServiceReports, ChinaIsRecognisedInTheCountryCodeInAnyLetterCase) {
    struct Case {
        const char* countryCode;
        bool inChina;
    };
    // The two-letter code, the three-letter code and the full name all count, in mixed case too.
    // An empty code means not in China.
    for (Case c : {Case{"CN", true}, {"cn", true}, {"chn", true}, {"China", true}, {"cHiNa", true},
                   {"US", false}, {"JP", false}, {"", false}}) {
        DesktopAdSdkSettings settings = QuickSdk();
        settings.countryCode = c.countryCode;
        // The country goes in with the settings at construction, so each case needs a run of its
        // own.
        AdRun ad(settings);
        ad.Start();
        EXPECT_EQ(ad.ads->IsInChina(), c.inChina) << "country " << c.countryCode;
    }
}

TEST(AdServiceBanner, BannerShowsOnceWhenFirstLoadedAndHidesOnRequest) {
    DesktopAdSdkSettings settings = QuickSdk();
    // Short enough that the 5 s played after hiding contain further banner loads, which must not
    // bring the banner back.
    settings.bannerRefreshSeconds = 2.0f;
    AdRun ad(settings);
    ad.Start();
    const std::string banner = Norvik::AdKeys::Instantiate()->MaxBannerAdUnitId();
    ASSERT_TRUE(ad.PlayUntil([&] { return ad.sdk->ShownBanner(banner) != nullptr; }, 5.0f));
    // The shown banner is an object in the scene, so its look can be read from its Image: a light
    // grey at three quarters opacity.
    Engine::Image* strip = ad.sdk->ShownBanner(banner)->GetComponent<Engine::Image>();
    EXPECT_EQ(strip->color, Engine::Color(0.75f, 0.75f, 0.75f, 0.75f));
    ad.run.hub->HideBanner();
    ad.Frame();
    ad.Frame();
    EXPECT_EQ(ad.sdk->ShownBanner(banner), nullptr);
    ad.Play(5.0f);  // later loads do not show it again
    EXPECT_EQ(ad.sdk->ShownBanner(banner), nullptr);
}

}  // namespace
