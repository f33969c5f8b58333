#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace Norvik::Sdk {

/// A failure raised by a platform service call (a Java exception through the bridge on the phone).
class PlatformException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Answers of the install-referrer service, numbered as the Play Install Referrer library numbers them.
struct InstallReferrerResponse {
    static constexpr int ServiceDisconnected = -1;
    static constexpr int Ok = 0;
    static constexpr int ServiceUnavailable = 1;
    static constexpr int FeatureNotSupported = 2;
    static constexpr int DeveloperError = 3;
    static constexpr int PermissionError = 4;
};

/// "com.android.installreferrer.api.InstallReferrerStateListener".
class InstallReferrerStateListener {
public:
    virtual ~InstallReferrerStateListener() = default;
    virtual void OnInstallReferrerSetupFinished(int responseCode) = 0;
    virtual void OnInstallReferrerServiceDisconnected() = 0;
};

/// What the service knows of the install: the store's referrer text and two timestamps.
struct ReferrerDetails {
    std::string installReferrer;
    std::int64_t referrerClickTimestampSeconds = 0;
    std::int64_t installBeginTimestampSeconds = 0;
};

/// "com.android.installreferrer.api.InstallReferrerClient".
class IInstallReferrerClient {
public:
    virtual ~IInstallReferrerClient() = default;
    /// Connects; the listener hears the outcome (possibly before this returns).
    virtual void StartConnection(InstallReferrerStateListener& listener) = 0;
    /// The details once connected; none when the service has none. Throws `PlatformException`
    /// when the client is not connected.
    virtual std::optional<ReferrerDetails> GetInstallReferrer() = 0;
    virtual void EndConnection() = 0;
};

/// `InstallReferrerClient.newBuilder(activity).build()`: the platform's client. On the desktop
/// it is `DesktopInstallReferrerClient`; `SetFactory` puts another in its place (a device test
/// double), and an empty factory restores the desktop one.
class InstallReferrerClient {
public:
    using Factory = std::function<std::unique_ptr<IInstallReferrerClient>()>;
    static std::unique_ptr<IInstallReferrerClient> Build();
    static void SetFactory(Factory factory);
};

/// Desktop stand-in. A desktop has no install-referrer service, so by default the connection
/// ends with `ServiceUnavailable`; a test can make it answer `Ok` with details. The answer comes
/// during `StartConnection`, as a service that is already bound would give it.
class DesktopInstallReferrerClient final : public IInstallReferrerClient {
public:
    explicit DesktopInstallReferrerClient(int responseCode = InstallReferrerResponse::ServiceUnavailable,
                                          std::optional<ReferrerDetails> details = std::nullopt);

    void StartConnection(InstallReferrerStateListener& listener) override;
    std::optional<ReferrerDetails> GetInstallReferrer() override;
    void EndConnection() override;

    bool Connected() const { return connected; }

private:
    int responseCode;
    std::optional<ReferrerDetails> details;
    bool connected = false;
};

}  // namespace Norvik::Sdk
