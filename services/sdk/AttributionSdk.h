#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/sdk/JsonLinesFile.h"

namespace Norvik::Sdk {

/// Where the install came from, as the attribution SDK (Adjust) reports it.
struct Attribution {
    std::string trackerToken;
    std::string trackerName;
    std::string network;
    std::string campaign;
    std::string adgroup;
    std::string creative;
    std::string clickLabel;
    std::string costType;
    std::optional<double> costAmount;
    std::string costCurrency;
    std::string fbInstallReferrer;
};

enum class AttributionEnvironment { Sandbox, Production };

struct AttributionConfig {
    std::string appToken;
    AttributionEnvironment environment = AttributionEnvironment::Production;
    bool allowSuppressLogLevel = false;
    std::function<void(const Attribution&)> attributionChanged;
};

/// A tracked event: a token, optionally with revenue and a deduplication id.
struct AttributionEvent {
    std::string token;
    std::optional<double> revenue;
    std::string currency;
    std::string deduplicationId;
};

/// Ad revenue as reported by the mediation SDK.
struct AdRevenue {
    std::string source;
    double revenue = 0.0;
    std::string currency;
    std::string adRevenueNetwork;
    std::string adRevenueUnit;
    std::string adRevenuePlacement;
};

/// The attribution SDK. Callbacks run on the main thread.
class IAttributionSdk {
public:
    virtual ~IAttributionSdk() = default;
    virtual void Start(AttributionConfig config) = 0;
    /// Answers with the current attribution once it is known (on a later frame).
    virtual void GetAttribution(std::function<void(const Attribution&)> callback) = 0;
    virtual void TrackEvent(const AttributionEvent& event) = 0;
    virtual void TrackAdRevenue(const AdRevenue& revenue) = 0;
};

/// Desktop stand-in. After `Start` with an app token it attributes the install as organic
/// `attributionDelaySeconds` of real time later (through the attribution-changed callback and
/// any pending `GetAttribution`), and appends every tracked event and ad revenue as one JSON
/// line to `attribution.jsonl` in its folder. Without an app token it logs an error and stays
/// off, as the real SDK does.
class DesktopAttributionSdk final : public IAttributionSdk {
public:
    static constexpr const char* fileName = "attribution.jsonl";

    explicit DesktopAttributionSdk(const std::filesystem::path& folder, float attributionDelaySeconds = 0.5f);

    void Start(AttributionConfig config) override;
    void GetAttribution(std::function<void(const Attribution&)> callback) override;
    void TrackEvent(const AttributionEvent& event) override;
    void TrackAdRevenue(const AdRevenue& revenue) override;

    /// What the stand-in will report (organic by default).
    Attribution attribution = Organic();

    static Attribution Organic();

    const std::filesystem::path& FilePath() const { return file.Path(); }

private:
    struct State {
        bool started = false;
        bool attributed = false;
        std::function<void(const Attribution&)> attributionChanged;
        std::vector<std::function<void(const Attribution&)>> waiting;
    };
    void Deliver();

    JsonLinesFile file;
    float attributionDelaySeconds;
    std::shared_ptr<State> state = std::make_shared<State>();
};

}  // namespace Norvik::Sdk
