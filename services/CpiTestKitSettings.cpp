/*
 * Builds the gateway settings and turns them into the URL that events are posted to. Load layers
 * the environment over the content record, and SendEventUrl then checks the result on each call.
 * An empty return is the refusal signal, with the reason in the caller's string, so no request
 * carrying the key is made.
 */
#include "services/CpiTestKitSettings.h"

#include <cstdlib>

#include "engine/net/Url.h"
#include "engine/resources/AssetTypes.h"
#include "engine/resources/Resources.h"

namespace Norvik::HyperCasual {

ENGINE_ASSET(CpiTestKitSettings);

void CpiTestKitSettings::Describe(Engine::Fields& f) {
    f("endpoint", endpoint);
    f("apiKey", apiKey);
    f("requestTimeoutSeconds", requestTimeoutSeconds);
}

CpiTestKitSettings CpiTestKitSettings::Load() {
    CpiTestKitSettings settings;
    Engine::ResourceFile file;
    std::string missing;
    const Engine::LoaderInfo& loader = Engine::LoaderInfoOf<CpiTestKitSettings>();
    // Load is tried only when Resolve finds a file, so an absent record simply leaves the
    // defaults.
    if (Engine::Resources::Resolve(resourcePath, loader.extensions, file, missing))
        if (auto record = Engine::Resources::Load<CpiTestKitSettings>(resourcePath)) settings = *record;
    // An empty variable counts as unset and keeps the record's value. The two variables are
    // independent, so the key alone can come from the environment.
    if (const char* value = std::getenv(endpointVariable); value && *value) settings.endpoint = value;
    if (const char* value = std::getenv(apiKeyVariable); value && *value) settings.apiKey = value;
    return settings;
}

std::string CpiTestKitSettings::SendEventUrl(std::string& problem) const {
    if (endpoint.empty()) {
        problem = std::string("no event gateway is set (") + endpointVariable + " or " + resourcePath + ")";
        return {};
    }
    if (apiKey.empty()) {
        problem = std::string("no API key is set for the event gateway (") + apiKeyVariable + " or " + resourcePath + ")";
        return {};
    }
    // Trailing slashes go first, so that an endpoint ending in "/send-event//" is recognised as
    // already complete and the path is not added twice.
    std::string url = endpoint;
    while (!url.empty() && url.back() == '/') url.pop_back();
    std::string path = sendEventPath;
    // The length test must come first: the sizes are unsigned, and the subtraction would wrap for
    // a URL shorter than the path.
    if (url.size() < path.size() || url.compare(url.size() - path.size(), path.size(), path) != 0) url += path;

    // Decided on the URL as libcurl reads it, the one the request will go to. The endpoint is not
    // quoted where it may hold a password.
    Engine::Url parsed;
    std::string error;
    if (!Engine::Url::Parse(url, parsed, error)) {
        problem = "the event gateway is not a valid URL (" + error + "); the API key is not sent";
        return {};
    }
    if (parsed.hasUserInfo) {
        problem = "the event gateway URL holds a user name or password before its host; the API key is not sent";
        return {};
    }
    bool secure = parsed.scheme == "https";
    bool local = parsed.scheme == "http" && parsed.HostIsLoopback();
    // Plain http passes only for a loopback host, where the key does not leave the machine. Other
    // schemes fail both tests. The message may quote the endpoint because the check above has
    // already turned away URLs with a user name or password.
    if (!secure && !local) {
        problem = "the event gateway '" + endpoint + "' is not an https URL; the API key is never sent in the clear";
        return {};
    }
    return url;
}

}  // namespace Norvik::HyperCasual
