/*
 * Runs HTTP requests on one libcurl multi handle without blocking. Send has Prepare build a
 * Transfer around an easy handle, adds it to the multi handle and files it in running; a request
 * that fails on the way goes to refused with its error set. Poll drives the multi handle, has
 * Finish turn ended transfers into responses, then runs the completions. An entry in running and
 * its easy handle's place in the multi handle go together, so a change to one needs the other.
 * libcurl keeps raw pointers into a Transfer, so it stays at one heap address.
 */
#include "engine/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "engine/core/Log.h"

namespace Engine {

namespace {

CURLM* Multi(void* handle) { return static_cast<CURLM*>(handle); }

// If initialization throws, call_once leaves the flag unset, so the next client tries again.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("curl_global_init failed");
    });
}

}  // namespace

struct HttpClient::Transfer {
    RequestId id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    Completion completion;
    HttpResponse response;
    std::string statusLine;  ///< of the last response head, "HTTP/1.1 500 Internal Server Error"
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The easy handle goes first because it still points at the header list, which libcurl does
    // not copy.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        std::size_t bytes = size * count;
        // Checked before appending, so the body never exceeds the limit: with 1,048,000 bytes
        // held, a piece of 1,000 would make 1,049,000, above 1,048,576, and is refused. A body of
        // exactly the limit passes.
        if (self->response.body.size() + bytes > maxResponseBytes) {
            self->tooLarge = true;
            return 0;  // makes libcurl abort the transfer
        }
        self->response.body.append(data, bytes);
        return bytes;
    }

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        std::size_t bytes = size * count;
        std::string line(data, bytes);
        // libcurl passes one header line per call, line ending included. Each new status line
        // replaces the last, so after an interim "100 Continue" the final status remains.
        if (line.rfind("HTTP/", 0) == 0) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            self->statusLine = std::move(line);
        }
        // Any other count would make libcurl abort the transfer.
        return bytes;
    }
};

HttpClient::HttpClient() {
    InitCurlOnce();
    multi = curl_multi_init();
    if (!multi) throw std::runtime_error("curl_multi_init failed");
}

// The order matters: easy handles leave the multi handle, are freed by clear(), and only then does
// the multi handle go. Left to the member destructors, they would be freed after it.
HttpClient::~HttpClient() {
    for (auto& [id, transfer] : running) curl_multi_remove_handle(Multi(multi), transfer->easy);
    running.clear();
    curl_multi_cleanup(Multi(multi));
}

// Returns a Transfer even on failure, with `error` filled in. The completion is moved in before
// the first check, so a refused request can still report its outcome.
std::unique_ptr<HttpClient::Transfer> HttpClient::Prepare(RequestId id, HttpRequest& request, Completion& onComplete,
                                                          std::string& error) {
    auto transfer = std::make_unique<Transfer>();
    transfer->id = id;
    transfer->completion = std::move(onComplete);

    error = RequestProblem(request);
    if (!error.empty()) return transfer;

    CURL* easy = curl_easy_init();
    if (!easy) {
        error = "curl_easy_init failed";
        return transfer;
    }
    transfer->easy = easy;
    // Rounded up because libcurl reads 0 as no limit: 0.0004 s is 0.4 ms and becomes 1, not 0.
    auto timeoutMs = static_cast<long>(std::ceil(static_cast<double>(request.timeoutSeconds) * 1000.0));

    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Verification is libcurl's default; set here so no build or environment can differ.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    // Without this, libcurl's own connect limit of 300 s would cut short a longer timeout.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Loopback traffic never goes through a proxy named in the environment.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.0/8,::1");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    // Lets Poll get from an easy handle back to its Transfer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());

    if (request.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The size must be set before the copy is made; otherwise libcurl would measure the body
        // with strlen and stop at the first NUL. The copy is needed because `request` is gone once
        // Send returns.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }

    // Without an empty "Expect:" libcurl holds larger bodies back for a "100 Continue" that
    // many servers never send.
    transfer->headers = curl_slist_append(transfer->headers, "Expect:");
    for (const auto& [name, value] : request.headers) {
        // libcurl takes "Name:" as an order to remove that header; "Name;" sends it with an empty
        // value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        transfer->headers = curl_slist_append(transfer->headers, line.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    return transfer;
}

HttpClient::RequestId HttpClient::Send(HttpRequest request, Completion onComplete) {
    RequestId id = nextId++;
    std::string error;
    std::unique_ptr<Transfer> transfer = Prepare(id, request, onComplete, error);
    if (error.empty()) {
        // Adding the handle moves no data yet; that starts with the next Poll.
        CURLMcode added = curl_multi_add_handle(Multi(multi), transfer->easy);
        if (added != CURLM_OK) error = curl_multi_strerror(added);
    }
    if (!error.empty()) {
        transfer->response.result = HttpResult::ConnectionError;
        transfer->response.error = std::move(error);
        refused.push_back(std::move(transfer));
        return id;
    }
    running.emplace(id, std::move(transfer));
    return id;
}

bool HttpClient::Cancel(RequestId id) {
    if (auto it = running.find(id); it != running.end()) {
        // Must precede the erase, which frees the easy handle.
        curl_multi_remove_handle(Multi(multi), it->second->easy);
        running.erase(it);
        return true;
    }
    auto it = std::find_if(refused.begin(), refused.end(), [id](const auto& t) { return t->id == id; });
    if (it == refused.end()) return false;
    refused.erase(it);
    return true;
}

int HttpClient::PendingCount() const { return static_cast<int>(running.size() + refused.size()); }

void HttpClient::Finish(Transfer& transfer, int curlCode) {
    HttpResponse& response = transfer.response;
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    response.statusCode = status;
    auto code = static_cast<CURLcode>(curlCode);
    if (code == CURLE_OK) {
        // Redirects are not followed, so a 302 ends up here as a ProtocolError too.
        if (status < 200 || status >= 300) {
            response.result = HttpResult::ProtocolError;
            response.error = transfer.statusLine.empty() ? "HTTP " + std::to_string(status) : transfer.statusLine;
        } else {
            response.result = HttpResult::Success;
        }
        return;
    }
    response.result = code == CURLE_OPERATION_TIMEDOUT ? HttpResult::Timeout : HttpResult::ConnectionError;
    // The aborted write reaches this point as a generic libcurl write error, so the flag supplies
    // the real reason. The status code may still be 200 here.
    if (transfer.tooLarge) {
        response.error = "response larger than " + std::to_string(maxResponseBytes) + " bytes";
        return;
    }
    response.error = curl_easy_strerror(code);
    if (transfer.errorBuffer[0] != '\0') response.error += std::string(": ") + transfer.errorBuffer;
}

void HttpClient::Poll() {
    // Taken out first, so that a request refused while a completion runs lands in the emptied list
    // and waits for the next Poll.
    std::vector<std::unique_ptr<Transfer>> ended = std::move(refused);
    refused.clear();
    if (!running.empty()) {
        int stillRunning = 0;
        curl_multi_perform(Multi(multi), &stillRunning);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(Multi(multi), &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            // Read before the handle is removed, since removal invalidates `message`.
            CURLcode code = message->data.result;
            curl_multi_remove_handle(Multi(multi), message->easy_handle);
            auto it = running.find(transfer->id);
            Finish(*transfer, code);
            // Ownership passes to `ended` before the erase, keeping the response alive for its
            // completion.
            ended.push_back(std::move(it->second));
            running.erase(it);
        }
    }
    // Completions run last: they may send new requests or cancel others.
    for (auto& transfer : ended) {
        // Calling an empty std::function would throw.
        if (!transfer->completion) continue;
        try {
            transfer->completion(transfer->response);
        } catch (const std::exception& e) {
            Log::Exception(e);
        }
    }
}

}  // namespace Engine
