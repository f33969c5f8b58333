/*
 * Drives the attribution wrapper by hand against a desktop SDK that writes JSON lines to a
 * temporary folder, then checks the wrapper's getters and the written file. The fixture hands the
 * SDK over before a test calls ManualStart, and Frames then moves time on. Expected tokens are
 * read from the same key settings that the first test checks.
 */
#include "services/AdjustWrapper.h"

#include <gtest/gtest.h>

#include "ServicesTestSupport.h"
#include "services/AdKeysBrakefin.h"

namespace {

using Norvik::HyperCasual::AdjustWrapper;
using Norvik::Sdk::DesktopAttributionSdk;
using ServicesTest::ReadJsonLines;
using ServicesTest::TempFolder;

// Members are destroyed in reverse order, so the folder outlives the world and the SDK that use
// it.
struct AdjustFixture {
    TempFolder folder;
    Engine::World world;
    AdjustWrapper* adjust = nullptr;
    std::shared_ptr<DesktopAttributionSdk> sdk;

    AdjustFixture() {
        adjust = world.CreateObject("Adjust")->AddComponent<AdjustWrapper>();
        sdk = std::make_shared<DesktopAttributionSdk>(folder.Path(), 0.5f);
        adjust->sdk = sdk;
    }
    void Frames(int count, float seconds) {
        // ManualUpdate is called by hand after each world step, so time moves before the wrapper
        // looks at it.
        for (int i = 0; i < count; ++i) {
            world.Frame(seconds);
            adjust->ManualUpdate();
        }
    }
    std::vector<std::string> TrackedTokens() const {
        std::vector<std::string> tokens;
        // The file is read again on each call; lines without an event key, such as ad revenue, are
        // left out.
        for (auto& line : ReadJsonLines(folder.Path() / DesktopAttributionSdk::fileName))
            if (line.contains("event")) tokens.push_back(line["event"]);
        return tokens;
    }
};

TEST(AdKeys, TheGamesKeysComeFromItsSettingsFile) {
    auto keys = Norvik::AdKeys::Instantiate();
    ASSERT_NE(dynamic_cast<Norvik::AdKeysBrakefin*>(keys.get()), nullptr);
    // Only lengths are compared, so a key swapped for another of equal length still passes.
    EXPECT_EQ(keys->AdjustAppToken().size(), 12u);
    EXPECT_EQ(keys->AdjustSessionStartEventToken().size(), 6u);
    EXPECT_EQ(keys->MaxInterstitialAdUnitId().size(), 16u);
    EXPECT_NE(keys->MaxInterstitialAdUnitId(), keys->MaxRewardedAdUnitId());
    EXPECT_TRUE(keys->AdjustLevelStartEventToken().empty());
    EXPECT_TRUE(keys->AdjustPurchaseEventToken().empty());
}

TEST(AdjustWrapper, InertUntilStarted) {
    AdjustFixture f;
    f.Frames(10, 1.0f);
    f.adjust->OnLevelEnd(true);
    EXPECT_FLOAT_EQ(f.adjust->EngagementTime(), 0.0f);
    EXPECT_TRUE(f.TrackedTokens().empty());
}

TEST(AdjustWrapper, OrganicAttributionArrivesShortlyAfterStart) {
    AdjustFixture f;
    f.adjust->ManualStart();
    // The answer comes on later frames, never inside ManualStart; the 60 frames below add up to
    // one second.
    EXPECT_FALSE(f.adjust->Attribution());
    f.Frames(60, 1.0f / 60.0f);
    ASSERT_TRUE(f.adjust->Attribution());
    EXPECT_EQ(f.adjust->Attribution()->Network, "Organic");
    EXPECT_TRUE(f.adjust->Attribution()->AdId.empty());
    EXPECT_NE(f.adjust->Attribution()->ToString().find("[AttributeionInfo]\n\tAdId: \n\tNetwork: Organic\n"),
              std::string::npos);
}

TEST(AdjustWrapper, AttributionWithoutCampaignOrNetworkIsIgnored) {
    AdjustFixture f;
    // Clears the SDK's answer before the start; a tracker name alone must not count as an
    // attribution.
    f.sdk->attribution = Norvik::Sdk::Attribution{};
    f.sdk->attribution.trackerName = "unknown";
    f.adjust->ManualStart();
    f.Frames(60, 1.0f / 60.0f);
    EXPECT_FALSE(f.adjust->Attribution());
}

TEST(AdjustWrapper, EngagementCountsAtMostAFrameOf50Milliseconds) {
    AdjustFixture f;
    f.adjust->ManualStart();
    f.Frames(1, 1.0f);
    EXPECT_NEAR(f.adjust->EngagementTime(), 0.05f, 1e-6f);
    f.Frames(600, 0.05f);  // 30 s more: one engagement event, the remainder carries over
    // 0.05 + 600 × 0.05 = 30.05 s were counted, and 0.05 is left after the event. The tolerance is
    // wider because 600 float additions gather rounding.
    EXPECT_NEAR(f.adjust->EngagementTime(), 0.05f, 1e-3f);
    std::string engagement = Norvik::AdKeys::Instantiate()->AdjustEngagementEventToken();
    auto tokens = f.TrackedTokens();
    EXPECT_EQ(std::count(tokens.begin(), tokens.end(), engagement), 1);
}

TEST(AdjustWrapper, SessionLevelAndRevenueReachTheAttributionRecord) {
    AdjustFixture f;
    auto keys = Norvik::AdKeys::Instantiate();
    f.adjust->ManualStart();
    f.adjust->OnLevelStart();
    f.adjust->OnLevelEnd(false);
    f.adjust->OnLevelEnd(true);
    f.adjust->SendPurchaseEvent(1.0, "USD", "tx");
    f.adjust->SendMaxRevenueEvent(0.02, "AppLovin", "unit-1", "between_levels");
    // Level start and purchase add no token here; the loop token follows only the level end called
    // with true.
    EXPECT_EQ(f.TrackedTokens(),
              (std::vector<std::string>{keys->AdjustSessionStartEventToken(), keys->AdjustLevelEndEventToken(),
                                        keys->AdjustLevelEndEventToken(), keys->AdjustLevelLoopEventToken()}));
    auto lines = ReadJsonLines(f.folder.Path() / DesktopAttributionSdk::fileName);
    ASSERT_FALSE(lines.empty());
    // Revenue was the last call, so its record is the last line.
    const Engine::Json& revenue = lines.back();
    EXPECT_EQ(revenue["ad_revenue"], "applovin_max_sdk");
    EXPECT_EQ(revenue["currency"], "USD");
    EXPECT_EQ(revenue["unit"], "unit-1");
    EXPECT_EQ(revenue["placement"], "between_levels");
}

}  // namespace
