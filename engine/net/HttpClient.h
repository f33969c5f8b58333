#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

class World;

/// One request. Only http:// and https:// URLs are taken; redirects are not followed. TLS peers
/// are always verified (certificate chain and host name) and nothing here can turn that off.
struct HttpRequest {
    std::string method = "POST";  ///< "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;  ///< name, value
    std::string body;                                           ///< sent with POST
    float timeoutSeconds = 30.0f;  ///< the whole exchange, connecting included
};

/// Why `request` cannot be made (a bad URL or method, a header with a line break), or "" when
/// it can.
std::string RequestProblem(const HttpRequest& request);

enum class HttpResult {
    Success,          ///< a response with a 2xx status
    ConnectionError,  ///< no usable response: refused, unresolved, TLS failure, reset, bad request
    /// The server answered with a status outside 2xx: an error, or a redirect, which is not
    /// followed, so the request never reached what it was meant for.
    ProtocolError,
    Timeout,          ///< `timeoutSeconds` passed before the exchange ended
};

struct HttpResponse {
    HttpResult result = HttpResult::ConnectionError;
    long statusCode = 0;  ///< 0 when no response arrived
    std::string body;
    std::string error;    ///< "" on success; otherwise what went wrong, fit for a log line

    bool Succeeded() const { return result == HttpResult::Success; }
};

/// HTTP requests on libcurl's multi interface, never blocking the caller: `Send` only queues,
/// and each `Poll` advances every transfer as far as it can without waiting and runs the
/// completions of those that ended, on the polling thread. A completion never runs inside `Send`.
/// Destroying the client drops the requests still pending; their completions never run.
/// One thread at a time (the main thread in the game).
class HttpClient {
public:
    using RequestId = std::uint64_t;
    using Completion = std::function<void(const HttpResponse&)>;

    /// Responses longer than this fail instead of growing without bound, bytes.
    static constexpr std::size_t maxResponseBytes = 1u << 20;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// The client of `world`, made on first use and polled by that world once per frame, before
    /// Update. It ends with the world, dropping what is still pending.
    static HttpClient& Of(World& world);
    /// The client of the current world.
    static HttpClient& Current();

    /// Queues `request`; `onComplete` runs at a later `Poll` with the outcome. A request that
    /// cannot be made at all (bad URL or method, a header with a line break) completes at the
    /// next `Poll` as a connection error.
    RequestId Send(HttpRequest request, Completion onComplete);
    /// Drops a pending request without running its completion. False when it is not pending.
    bool Cancel(RequestId id);
    /// Advances the transfers and runs the completions of those that ended.
    void Poll();
    /// Requests sent whose completion has not run yet.
    int PendingCount() const;

private:
    struct Transfer;

    std::unique_ptr<Transfer> Prepare(RequestId id, HttpRequest& request, Completion& onComplete, std::string& error);
    void Finish(Transfer& transfer, int curlCode);

    [[maybe_unused]] void* multi = nullptr;  ///< CURLM*; the browser's fetch needs none
    RequestId nextId = 1;
    std::map<RequestId, std::unique_ptr<Transfer>> running;
    std::vector<std::unique_ptr<Transfer>> refused;  ///< never started; completed at the next Poll
};

}  // namespace Engine
