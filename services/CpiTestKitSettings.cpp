#include "services/CpiTestKitSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/resources/AssetTypes.h"
#include "engine/resources/Resources.h"

namespace Norvik::HyperCasual {

ENGINE_ASSET(CpiTestKitSettings);

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool IsLoopbackHost(const std::string& authority) {
    std::string host;
    if (!authority.empty() && authority.front() == '[') {
        host = authority.substr(0, authority.find(']') + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

}  // namespace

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
    if (Engine::Resources::Resolve(resourcePath, loader.extensions, file, missing))
        if (auto record = Engine::Resources::Load<CpiTestKitSettings>(resourcePath)) settings = *record;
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
    std::string lower = Lower(endpoint);
    bool secure = lower.rfind("https://", 0) == 0;
    bool local = false;
    if (lower.rfind("http://", 0) == 0) {
        std::string authority = lower.substr(7);
        local = IsLoopbackHost(authority.substr(0, authority.find_first_of("/?#")));
    }
    if (!secure && !local) {
        problem = "the event gateway '" + endpoint + "' is not an https URL; the API key is never sent in the clear";
        return {};
    }
    std::string url = endpoint;
    while (!url.empty() && url.back() == '/') url.pop_back();
    std::string path = sendEventPath;
    if (url.size() < path.size() || url.compare(url.size() - path.size(), path.size(), path) != 0) url += path;
    return url;
}

}  // namespace Norvik::HyperCasual
