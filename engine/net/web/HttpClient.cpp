/*
 * Carries out the client's requests with the browser's fetch, which runs on its own between polls.
 * Send starts the fetch through Prepare and files the Transfer in running, or in refused if it
 * could not start. The fetch callback sets only the `ended` flag; Poll later collects flagged and
 * overdue transfers, fills in their responses and runs the completions. The fetch keeps pointers
 * into its Transfer, which therefore stays at one heap address until it is destroyed, and its
 * destructor closes the fetch.
 */
#include "engine/net/HttpClient.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"

namespace Engine {

// In the browser requests go through fetch: the browser verifies TLS itself, follows redirects
// (a page cannot stop it) and lets the gateway's CORS headers decide whether the page may read
// the answer. The fetch callbacks only mark a transfer as ended; completions run in Poll.
struct HttpClient::Transfer {
    RequestId id = 0;
    emscripten_fetch_t* fetch = nullptr;
    Completion completion;
    HttpResponse response;
    // Owned here because fetch reads the request data in place, after Send has returned.
    std::string body;
    double deadline = 0.0;  ///< emscripten_get_now() milliseconds
    bool ended = false;

    // Closing also abandons a fetch still under way, which is how cancelled and timed-out requests
    // are stopped. A refused transfer may have none.
    ~Transfer() {
        if (fetch) emscripten_fetch_close(fetch);
    }

    static void OnEnd(emscripten_fetch_t* fetch) { static_cast<Transfer*>(fetch->userData)->ended = true; }

    void Finish() {
        // Status 0 means that no readable response came back, so there is no status line or body
        // to report.
        const unsigned short status = fetch->status;
        response.statusCode = status;
        if (status == 0) {
            response.result = HttpResult::ConnectionError;
            response.error = "no response (the host is unreachable, refused the request, or its CORS headers do not let this page read it)";
        } else if (fetch->numBytes > maxResponseBytes) {
            response.result = HttpResult::ConnectionError;
            response.error = "response larger than " + std::to_string(maxResponseBytes) + " bytes";
        } else {
            response.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
            if (status >= 200 && status < 300) {
                response.result = HttpResult::Success;
            } else {
                response.result = HttpResult::ProtocolError;
                response.error = "HTTP " + std::to_string(status);
                if (fetch->statusText[0] != '\0') response.error += std::string(" ") + fetch->statusText;
            }
        }
    }
};

// No multi handle is made, as the browser drives the transfers.
HttpClient::HttpClient() = default;

HttpClient::~HttpClient() = default;

std::unique_ptr<HttpClient::Transfer> HttpClient::Prepare(RequestId id, HttpRequest& request, Completion& onComplete,
                                                          std::string& error) {
    auto transfer = std::make_unique<Transfer>();
    transfer->id = id;
    transfer->completion = std::move(onComplete);
    error = RequestProblem(request);
    if (!error.empty()) return transfer;

    // Laid out as name, value, name, value and a closing null, so two headers take five entries.
    // The pointers refer to strings in `request`, which must stay unchanged until the fetch has
    // started.
    std::vector<const char*> headers;
    for (const auto& [name, value] : request.headers) {
        headers.push_back(name.c_str());
        headers.push_back(value.c_str());
    }
    headers.push_back(nullptr);
    // Moved only after the checks, and before its address is handed to the fetch.
    transfer->body = std::move(request.body);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    // RequestProblem has let through only "GET" and "POST", so the name fits the fixed array.
    std::strcpy(attr.requestMethod, request.method.c_str());
    // Without this flag `fetch->data` would not hold the body that Finish copies.
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    // Success and failure share one callback because Finish tells them apart by the status.
    attr.onsuccess = &Transfer::OnEnd;
    attr.onerror = &Transfer::OnEnd;
    attr.userData = transfer.get();
    attr.requestHeaders = headers.data();  // copied by emscripten_fetch
    if (request.method == "POST") {
        attr.requestData = transfer->body.data();
        attr.requestDataSize = transfer->body.size();
    }
    // The deadline is kept here, so that a timeout is told apart from a failed connection.
    transfer->deadline = emscripten_get_now() + static_cast<double>(request.timeoutSeconds) * 1000.0;
    // A null result becomes an error, and Send then files the transfer under refused.
    transfer->fetch = emscripten_fetch(&attr, request.url.c_str());
    if (!transfer->fetch) error = "the browser refused to start the request";
    return transfer;
}

HttpClient::RequestId HttpClient::Send(HttpRequest request, Completion onComplete) {
    RequestId id = nextId++;
    std::string error;
    std::unique_ptr<Transfer> transfer = Prepare(id, request, onComplete, error);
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
    // Erasing destroys the Transfer, which closes its fetch.
    if (running.erase(id) > 0) return true;
    auto it = std::find_if(refused.begin(), refused.end(), [id](const auto& t) { return t->id == id; });
    if (it == refused.end()) return false;
    refused.erase(it);
    return true;
}

int HttpClient::PendingCount() const { return static_cast<int>(running.size() + refused.size()); }

void HttpClient::Finish(Transfer& transfer, int) { transfer.Finish(); }

void HttpClient::Poll() {
    // Emptied first, so requests refused during the completions wait for the next Poll.
    std::vector<std::unique_ptr<Transfer>> ended = std::move(refused);
    refused.clear();
    const double now = emscripten_get_now();
    for (auto it = running.begin(); it != running.end();) {
        Transfer& transfer = *it->second;
        // Tested before the deadline, so an answer that is already in wins: with a deadline of
        // 30,000 ms, a fetch that ended at 29,990 still counts when Poll runs at 30,010.
        if (transfer.ended) {
            Finish(transfer, 0);
        } else if (now >= transfer.deadline) {
            transfer.response.result = HttpResult::Timeout;
            transfer.response.error = "no answer within the timeout";
        } else {
            ++it;
            continue;
        }
        // Ownership moves out before the erase, so the response outlives its map entry. The fetch
        // of a timed-out request is closed when `ended` goes out of scope.
        ended.push_back(std::move(it->second));
        it = running.erase(it);
    }
    // Completions run last: they may send new requests or cancel others.
    for (auto& transfer : ended) {
        // Calling an empty std::function would throw.
        if (!transfer->completion) continue;
        // One failing completion is logged and does not keep the others from running.
        try {
            transfer->completion(transfer->response);
        } catch (const std::exception& e) {
            Log::Exception(e);
        }
    }
}

}  // namespace Engine
