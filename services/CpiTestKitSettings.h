#pragma once

#include <string>

namespace Engine {
class Fields;
}

namespace Norvik::HyperCasual {

/// Where the product-test kit posts its events. The endpoint and the key are configuration, never
/// code: the content record "Norvik/HyperCasual/CpiTestKitSettings" gives them, and the
/// environment variables `BRAKEFIN_CPI_ENDPOINT` and `BRAKEFIN_CPI_API_KEY` override it (the
/// place for a key that must not sit in the content tree).
struct CpiTestKitSettings {
    static constexpr const char* resourcePath = "Norvik/HyperCasual/CpiTestKitSettings";
    static constexpr const char* endpointVariable = "BRAKEFIN_CPI_ENDPOINT";
    static constexpr const char* apiKeyVariable = "BRAKEFIN_CPI_API_KEY";
    static constexpr const char* sendEventPath = "/send-event";

    std::string endpoint;                ///< the gateway, "https://host[:port]"; "/send-event" is added
    std::string apiKey;                  ///< sent as "x-api-key"; never logged
    float requestTimeoutSeconds = 10.0f; ///< each request, connecting included

    void Describe(Engine::Fields& f);

    /// The content record (defaults when it is absent) with the environment over it.
    static CpiTestKitSettings Load();

    /// The URL events are posted to, or "" with `problem` set when the gateway is not configured
    /// or would carry the key in the clear: the endpoint must be https, except plain http to this
    /// machine (localhost, 127.0.0.0/8, [::1]) for a local gateway, and it may not hold a user
    /// name or password. The host is the one libcurl parses out of the URL.
    std::string SendEventUrl(std::string& problem) const;
};

}  // namespace Norvik::HyperCasual
