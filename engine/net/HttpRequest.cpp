// What every HTTP back end shares: the checks made before a request goes out, and the world's
// client.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/World.h"
#include "engine/net/HttpClient.h"

namespace Engine {

namespace {

// A CR or LF would end the header line early and turn the rest into a further header.
bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool HasHttpScheme(const std::string& url) {
    std::string lower = url.substr(0, 8);
    // Takes unsigned char because tolower is undefined for negative values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return StartsWith(lower, "http://") || StartsWith(lower, "https://");
}

/// The world stage that polls the world's client.
class HttpPump final : public WorldSystem {
public:
    HttpClient client;
    void ProcessInput() override { client.Poll(); }
};

}  // namespace

// Reports the first problem found, in the order URL, method, timeout, headers.
std::string RequestProblem(const HttpRequest& request) {
    if (!HasHttpScheme(request.url)) return "only http:// and https:// URLs are supported: '" + request.url + "'";
    if (request.method != "GET" && request.method != "POST") return "unsupported method '" + request.method + "'";
    // Zero must not pass, since libcurl would read it as no limit; isfinite also rejects NaN and
    // infinity.
    if (!std::isfinite(request.timeoutSeconds) || request.timeoutSeconds <= 0.0f)
        return "the timeout must be a positive number of seconds";
    // A colon in a name would move the split between name and value. Empty values are allowed.
    for (const auto& [name, value] : request.headers)
        if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos)
            return "malformed header '" + name + "'";
    return "";
}

// The pump is looked up before one is added, so later calls for the same world return the same
// client.
HttpClient& HttpClient::Of(World& world) {
    if (auto* pump = world.GetSystem<HttpPump>()) return pump->client;
    return world.AddSystem<HttpPump>().client;
}

HttpClient& HttpClient::Current() { return Of(World::Current()); }

}  // namespace Engine
