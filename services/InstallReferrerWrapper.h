#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "services/sdk/DeviceInfo.h"
#include "services/sdk/InstallReferrerClient.h"

namespace Engine {
class Fields;
}

namespace Norvik::HyperCasual {

/// One query of the install-referrer service: started by the constructor, read with
/// `TryGetResult` once the service has answered, together with the device facts. Main thread only.
class InstallReferrerWrapper {
public:
    /// Hears the service's answer; the query's per-frame read looks at it.
    class Listener final : public Sdk::InstallReferrerStateListener {
    public:
        std::optional<std::int32_t> responseCode;
        bool disconnected = false;

        /// A response code has arrived or the service went away.
        bool Done() const { return responseCode.has_value() || disconnected; }

        void OnInstallReferrerSetupFinished(int code) override { responseCode = code; }
        void OnInstallReferrerServiceDisconnected() override { disconnected = true; }
    };

    /// The referrer with the device facts, serialised as JSON in this order.
    struct Result {
        std::string installReferrer;
        std::string referrerClickTimestampSeconds;  ///< decimal
        std::string installBeginTimestampSeconds;   ///< decimal
        std::string gaid;                           ///< advertising id
        std::string packageName;
        std::string appVersion;
        std::string osVersion;
        std::string deviceModel;                    ///< "maker model", or the model alone
        std::string locale;                         ///< language + "_" + country
        std::string carrier;
        std::int32_t screenWidth = 0;               ///< pixels
        std::int32_t screenHeight = 0;              ///< pixels
        float screenDensity = 0.0f;
        std::int32_t cpuCores = 0;
        std::int32_t externalStorageTotalGb = 0;    ///< whole GiB
        std::int32_t externalStorageFreeGb = 0;     ///< whole GiB
        std::string timezone;

        /// Set when the query failed; not serialised.
        std::string Error;

        void Describe(Engine::Fields& f);
        /// The JSON when there is no error, else the error.
        std::string ToString() const;
    };

    /// Starts the query on the platform's install-referrer client.
    InstallReferrerWrapper();
    ~InstallReferrerWrapper();
    InstallReferrerWrapper(const InstallReferrerWrapper&) = delete;
    InstallReferrerWrapper& operator=(const InstallReferrerWrapper&) = delete;

    /// None until the service has answered; then the result once (success or error), after which
    /// the query is over and none follows.
    std::optional<Result> TryGetResult();

    /// Fills the device facts of `result`; a lookup that fails is logged and leaves "" or 0.
    static void FillDeviceFacts(Result& result, Sdk::IDeviceInfo& device);

private:
    Result Query();

    std::unique_ptr<Listener> listener;
    std::unique_ptr<Sdk::IInstallReferrerClient> client;
    std::string gaid;
};

}  // namespace Norvik::HyperCasual
