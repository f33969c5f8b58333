#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Color.h"

namespace Norvik::Sdk {

/// A list of callbacks of one SDK event. `Subscribe` returns an id for `Unsubscribe`; a callback
/// may unsubscribe itself (or others) while it runs.
template <class... Args>
class AdSdkEvent {
public:
    using Callback = std::function<void(Args...)>;

    int Subscribe(Callback callback) {
        callbacks.emplace_back(++lastId, std::move(callback));
        return lastId;
    }
    void Unsubscribe(int id) {
        std::erase_if(callbacks, [id](const auto& entry) { return entry.first == id; });
    }
    int Count() const { return static_cast<int>(callbacks.size()); }
    void Invoke(Args... args) const {
        auto snapshot = callbacks;
        for (const auto& [id, callback] : snapshot)
            if (callback) callback(args...);
    }

private:
    std::vector<std::pair<int, Callback>> callbacks;
    int lastId = 0;
};

/// What the mediation SDK tells about one ad.
struct AdInfo {
    std::string adUnitIdentifier;
    std::string networkName;
    std::string placement;
    double revenue = 0.0;  ///< USD; 0 when the network did not report it
};

/// Why a load or a show failed.
struct AdErrorInfo {
    int code = 0;
    std::string message;
};

struct AdReward {
    std::string label;
    int amount = 0;
};

enum class BannerPosition { TopCenter, BottomCenter };

/// The callbacks of one full-screen ad format (interstitial or rewarded). Every callback gets
/// the ad unit id first.
struct FullScreenAdEvents {
    AdSdkEvent<const std::string&, const AdInfo&> OnAdLoaded;
    AdSdkEvent<const std::string&, const AdErrorInfo&> OnAdLoadFailed;
    AdSdkEvent<const std::string&, const AdInfo&> OnAdDisplayed;
    AdSdkEvent<const std::string&, const AdErrorInfo&, const AdInfo&> OnAdDisplayFailed;
    AdSdkEvent<const std::string&, const AdInfo&> OnAdClicked;
    AdSdkEvent<const std::string&, const AdInfo&> OnAdHidden;
    AdSdkEvent<const std::string&, const AdInfo&> OnAdRevenuePaid;
};

struct RewardedAdEvents : FullScreenAdEvents {
    AdSdkEvent<const std::string&, const AdReward&, const AdInfo&> OnAdReceivedReward;
};

struct BannerAdEvents {
    AdSdkEvent<const std::string&, const AdInfo&> OnAdLoaded;
    AdSdkEvent<const std::string&, const AdErrorInfo&> OnAdLoadFailed;
    AdSdkEvent<const std::string&, const AdInfo&> OnAdClicked;
    AdSdkEvent<const std::string&, const AdInfo&> OnAdRevenuePaid;
};

/// The ad-mediation SDK (AppLovin MAX): initialisation, the three ad formats by ad unit id, the
/// SDK's debug screens and its callbacks. Callbacks are raised on the main thread, on a later
/// frame than the call that caused them. A desktop stand-in implements it here; the Android
/// build puts the real SDK behind it.
class IAdSdk {
public:
    virtual ~IAdSdk() = default;

    virtual void Initialize() = 0;
    virtual bool IsInitialized() const = 0;
    /// The configuration's country code (ISO 3166 alpha-2 as the SDK gives it); empty before
    /// initialisation.
    virtual std::string CountryCode() const = 0;

    virtual void LoadInterstitial(const std::string& adUnitId) = 0;
    virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
    virtual void ShowInterstitial(const std::string& adUnitId, const std::string& placement) = 0;

    virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
    virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
    virtual void ShowRewardedAd(const std::string& adUnitId, const std::string& placement = {}) = 0;

    /// Creates the banner and starts loading it; it stays hidden until `ShowBanner`.
    virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
    virtual void SetBannerBackgroundColor(const std::string& adUnitId, const Engine::Color& color) = 0;
    virtual void ShowBanner(const std::string& adUnitId) = 0;
    virtual void HideBanner(const std::string& adUnitId) = 0;

    virtual void ShowMediationDebugger() = 0;
    virtual void ShowCreativeDebugger() = 0;

    FullScreenAdEvents Interstitial;
    RewardedAdEvents Rewarded;
    BannerAdEvents Banner;
};

}  // namespace Norvik::Sdk
