// A level ends, the interstitial interval has passed, and the hub shows an interstitial the way
// the level loop asks for it: the master volume fades out around the ad and back after it, and
// the paid revenue reaches the analytics file.

#include <gtest/gtest.h>

#include "services/SoundManager.h"
#include "tests/services/AdTestSupport.h"

namespace {

using namespace AdTest;

TEST(InterstitialAfterLevelEnd, ShowsTheAdFadesTheMasterVolumeAroundItAndReportsItsRevenue) {
    DesktopAdSdkSettings settings = QuickSdk();
    settings.autoCloseSeconds = 3.0f;
    settings.interstitialRevenue = 0.02;
    settings.bannerRevenue = 0.0;
    AdRun ad(settings);
    auto* sound = ad.run.world.CreateObject("SoundManager")->AddComponent<Norvik::SoundManager>();
    ad.run.hub->soundManager = Engine::Ref<Norvik::HyperCasual::IHubSoundManager>(sound, sound);
    ad.Start();
    ASSERT_TRUE(ad.PlayUntil([&] { return ad.ads->InterstitialReady(); }, 5.0f));
    const float fullVolume = sound->MasterVolume();

    constexpr float kShortInterval = 5.0f;
    ad.run.hub->OnLevelStart("Level1", true, false, false);
    ad.Play(kShortInterval + 1.0f);
    ad.run.hub->OnLevelEnd("Level1", true, false);
    Engine::RoutineHandle show =
        Engine::StartRoutine(ad.run.hub, ad.run.hub->CoTryShowInterstitial(kShortInterval, "level_end"));

    ASSERT_NE(ad.sdk->ShownAd(), nullptr) << "the interstitial attempt shows the test ad";
    EXPECT_EQ(ad.sdk->ShowRequestCount(), 1);
    ad.Play(2.0f);
    EXPECT_LE(sound->MasterVolume(), sound->SilenceThresholdDb() + 1e-3f) << "faded out while the ad shows";

    ASSERT_TRUE(ad.PlayUntil([&] { return !show.IsRunning(); }, 5.0f));
    EXPECT_TRUE(ad.run.hub->LastInterstitialShown());
    ad.Play(3.0f);
    EXPECT_FLOAT_EQ(sound->MasterVolume(), fullVolume) << "faded back in after the ad";

    auto revenue = ad.run.Events("nv_revenue");
    ASSERT_EQ(revenue.size(), 1u);
    EXPECT_EQ(revenue[0]["params"]["placement"], "interstitial");
    EXPECT_DOUBLE_EQ(revenue[0]["params"]["revenue"].get<double>(), 0.02);
    EXPECT_EQ(ad.run.Events("level_end").size(), 1u);
}

}  // namespace
