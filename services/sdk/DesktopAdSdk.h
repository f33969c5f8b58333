#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "services/sdk/AdSdk.h"

namespace Engine {
class GameObject;
}

namespace Norvik::Sdk {

/// How the desktop stand-in behaves; tests set it per case.
struct DesktopAdSdkSettings {
    float initializeDelaySeconds = 0.5f;  ///< real seconds until `IsInitialized`
    std::string countryCode = "US";       ///< reported once initialised
    float loadDelaySeconds = 1.0f;        ///< real seconds from a load request to its answer
    float fillRate = 1.0f;                ///< share of loads that fill, 0..1; the rest fail with "No Fill"
    float displayFailureRate = 0.0f;      ///< share of shows that fail to display, 0..1
    float autoCloseSeconds = 3.0f;        ///< a shown ad closes by itself after this; < 0: only its close button
    bool grantReward = true;              ///< a rewarded ad grants its reward as it closes
    double interstitialRevenue = 0.004;   ///< USD paid per interstitial impression
    double rewardedRevenue = 0.012;       ///< USD paid per rewarded impression
    double bannerRevenue = 0.0003;        ///< USD paid per banner impression
    float bannerRefreshSeconds = 30.0f;   ///< a shown banner loads a new creative this often
    std::string networkName = "AppLovin";
    int canvasSortingOrder = 900;         ///< the ads' own canvas; the service canvas must sort above it
    std::uint32_t seed = 1;               ///< fill and failure draws
};

/// The mediation SDK's test mode on the desktop. It initialises after a short delay and answers
/// loads after a delay, filling or failing by the settings. A shown full-screen ad is a dark
/// panel reading "Test Interstitial" (or "Test Rewarded") with the ad unit and a close button, on
/// a canvas of its own over the game; a click on the panel is an ad click, the close button or
/// the auto-close time closes it. Impressions pay test revenue. The banner is a grey strip at
/// the bottom of the screen. Everything is raised on later frames of the current world.
class DesktopAdSdk final : public IAdSdk {
public:
    explicit DesktopAdSdk(DesktopAdSdkSettings settings = {});
    ~DesktopAdSdk() override;

    void Initialize() override;
    bool IsInitialized() const override { return state->initialized; }
    std::string CountryCode() const override { return state->initialized ? settings.countryCode : std::string(); }

    void LoadInterstitial(const std::string& adUnitId) override;
    bool IsInterstitialReady(const std::string& adUnitId) const override;
    void ShowInterstitial(const std::string& adUnitId, const std::string& placement) override;

    void LoadRewardedAd(const std::string& adUnitId) override;
    bool IsRewardedAdReady(const std::string& adUnitId) const override;
    void ShowRewardedAd(const std::string& adUnitId, const std::string& placement = {}) override;

    void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
    void SetBannerBackgroundColor(const std::string& adUnitId, const Engine::Color& color) override;
    void ShowBanner(const std::string& adUnitId) override;
    void HideBanner(const std::string& adUnitId) override;

    void ShowMediationDebugger() override;
    void ShowCreativeDebugger() override;

    /// Changes take effect from the next request.
    DesktopAdSdkSettings settings;

    // What a test or a debug screen may look at.
    /// The full-screen ad on screen, or null.
    Engine::GameObject* ShownAd() const { return state->shown.panel.get(); }
    /// Presses the shown ad's close button / the shown ad itself, as a player would.
    void CloseShownAd();
    void ClickShownAd();
    /// The banner strip of `adUnitId` while it is on screen, or null.
    Engine::GameObject* ShownBanner(const std::string& adUnitId) const;
    void ClickBanner(const std::string& adUnitId);
    /// Load requests made for `adUnitId` so far.
    int LoadRequestCount(const std::string& adUnitId) const;
    int ShowRequestCount() const { return state->showRequests; }

private:
    enum class Format { Interstitial, Rewarded, Banner };
    struct Unit {
        Format format = Format::Interstitial;
        bool loading = false;
        bool ready = false;
        // Banner only
        bool created = false;
        bool visible = false;
        BannerPosition position = BannerPosition::BottomCenter;
        Engine::Color background{0.5f, 0.5f, 0.5f, 1.0f};
        Engine::Ref<Engine::GameObject> strip;
    };
    struct Showing {
        int id = 0;
        Format format = Format::Interstitial;
        std::string adUnitId;
        AdInfo info;
        bool rewardGranted = false;
        Engine::Ref<Engine::GameObject> panel;
    };
    struct State {
        bool initializing = false;
        bool initialized = false;
        std::map<std::string, Unit> units;
        Showing shown;
        int nextShowId = 0;
        std::map<std::string, int> loadRequests;
        int showRequests = 0;
        Engine::Ref<Engine::GameObject> canvas;
    };

    /// Runs `action` after `seconds` of real time unless the SDK is gone by then.
    void After(float seconds, std::function<void()> action) const;
    bool Draw(float rate);
    AdInfo MakeInfo(const std::string& adUnitId, const std::string& placement, double revenue) const;
    FullScreenAdEvents& EventsOf(Format format);
    void Load(const std::string& adUnitId, Format format);
    void FinishLoad(const std::string& adUnitId);
    void Show(const std::string& adUnitId, const std::string& placement, Format format);
    void Close(int showId);
    Engine::GameObject* Canvas();
    Engine::GameObject* BuildPanel(const std::string& title, const std::string& adUnitId, int showId);
    void UpdateBannerStrip(const std::string& adUnitId);
    void BannerImpression(const std::string& adUnitId);
    void ScheduleBannerRefresh(const std::string& adUnitId);

    Engine::RandomGenerator random;
    std::shared_ptr<State> state = std::make_shared<State>();
};

}  // namespace Norvik::Sdk
