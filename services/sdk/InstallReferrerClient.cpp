/*
 * Supplies the install-referrer client, from a factory when one is set and otherwise a desktop one
 * that replays the response code and details it was constructed with. Details can be fetched only
 * between an `Ok` answer and `EndConnection`.
 */
#include "services/sdk/InstallReferrerClient.h"

namespace Norvik::Sdk {

namespace {
InstallReferrerClient::Factory& CurrentFactory() {
    static InstallReferrerClient::Factory factory;
    return factory;
}
}  // namespace

std::unique_ptr<IInstallReferrerClient> InstallReferrerClient::Build() {
    if (const Factory& factory = CurrentFactory()) return factory();
    return std::make_unique<DesktopInstallReferrerClient>();
}

void InstallReferrerClient::SetFactory(Factory factory) { CurrentFactory() = std::move(factory); }

DesktopInstallReferrerClient::DesktopInstallReferrerClient(int responseCode, std::optional<ReferrerDetails> details)
    : responseCode(responseCode), details(std::move(details)) {}

void DesktopInstallReferrerClient::StartConnection(InstallReferrerStateListener& listener) {
    // This code has a callback of its own and is not passed to the setup callback.
    if (responseCode == InstallReferrerResponse::ServiceDisconnected) {
        listener.OnInstallReferrerServiceDisconnected();
        return;
    }
    // The flag is set before the listener is called, so the listener can fetch the details from
    // inside its callback.
    connected = responseCode == InstallReferrerResponse::Ok;
    listener.OnInstallReferrerSetupFinished(responseCode);
}

std::optional<ReferrerDetails> DesktopInstallReferrerClient::GetInstallReferrer() {
    if (!connected) throw PlatformException("install-referrer client is not connected");
    return details;
}

void DesktopInstallReferrerClient::EndConnection() { connected = false; }

}  // namespace Norvik::Sdk
