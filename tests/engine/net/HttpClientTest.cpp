/*
 * Drives the HTTP client against small servers on this machine and checks how each way a request
 * can end is reported. Send only takes a request in; its callback runs during a later Poll, on the
 * thread that polls. Most tests therefore store the response in an optional, poll until it is
 * filled or a time bound runs out, and only then look at it. The servers keep the requests they
 * received, so a test can also prove that something did not arrive. The certificate test at the
 * end is built only when BRAKEFIN_TEST_TLS is set.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "engine/core/World.h"
#include "engine/net/HttpClient.h"
#include "engine/net/LoopbackHttpServer.h"

#if BRAKEFIN_TEST_TLS
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#endif

namespace {

using Engine::HttpClient;
using Engine::HttpRequest;
using Engine::HttpResponse;
using Engine::HttpResult;
using NetTest::LoopbackHttpServer;

/// Polls like a frame loop would, a few milliseconds apart, until `done` or the bound runs out.
/// Returns how many polls it took.
int PollUntil(HttpClient& client, const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
    // The steady clock does not jump when the system time is changed, so the bound holds.
    auto deadline = std::chrono::steady_clock::now() + bound;
    int polls = 0;
    // Running out of time is not reported: the caller must assert on its own condition afterwards.
    // `done` is asked up to twice per round and should have no side effects; if it already holds,
    // no poll is made and the result is 0.
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        client.Poll();
        ++polls;
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return polls;
}

// Leaves the method at the request's default, which the first test sees arrive as POST.
HttpRequest Post(std::string url, std::string body = "{}") {
    HttpRequest request;
    request.url = std::move(url);
    request.body = std::move(body);
    request.headers = {{"Content-Type", "application/json"}};
    // Tests that wait for a timeout set a shorter one, since PollUntil itself gives up after 5 s
    // by default.
    request.timeoutSeconds = 5.0f;
    return request;
}

TEST(HttpClient, PostReachesTheServerAndCompletesOnALaterPollOnTheCallingThread) {
    LoopbackHttpServer server({.status = 200, .body = R"({"ok":true})"});
    ASSERT_TRUE(server.Listening());
    HttpClient client;
    HttpRequest request = Post(server.Url("/send-event"), R"({"eventName":"first_open"})");
    request.headers.push_back({"x-api-key", "test-key"});

    std::optional<HttpResponse> response;
    std::thread::id completedOn;
    // The callback writes to locals declared after the client, which are destroyed before it. That
    // relies on the client's destructor running no callbacks, as
    // CancelledOrDroppedRequestsNeverComplete demands.
    client.Send(request, [&](const HttpResponse& r) {
        response = r;
        completedOn = std::this_thread::get_id();
    });
    EXPECT_FALSE(response) << "a completion never runs inside Send";
    EXPECT_EQ(client.PendingCount(), 1);

    PollUntil(client, [&] { return response.has_value(); });
    ASSERT_TRUE(response);
    EXPECT_EQ(completedOn, std::this_thread::get_id());
    EXPECT_EQ(response->result, HttpResult::Success) << response->error;
    EXPECT_EQ(response->statusCode, 200);
    EXPECT_EQ(response->body, R"({"ok":true})");
    EXPECT_EQ(response->error, "");
    EXPECT_EQ(client.PendingCount(), 0);

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/send-event");
    EXPECT_EQ(requests[0].Header("x-api-key"), "test-key");
    // Sent as "Content-Type" and looked up in lower case, as HTTP header names do not depend on
    // case.
    EXPECT_EQ(requests[0].Header("content-type"), "application/json");
    EXPECT_EQ(requests[0].body, R"({"eventName":"first_open"})");
}

TEST(HttpClient, ErrorStatusIsAProtocolErrorNamedByItsStatusLine) {
    LoopbackHttpServer server({.status = 500, .body = "broken"});
    HttpClient client;
    std::optional<HttpResponse> response;
    client.Send(Post(server.Url("/send-event")), [&](const HttpResponse& r) { response = r; });
    PollUntil(client, [&] { return response.has_value(); });
    ASSERT_TRUE(response);
    // A 500 is still a complete answer, so its status and body are delivered along with the
    // failure.
    EXPECT_EQ(response->result, HttpResult::ProtocolError);
    EXPECT_FALSE(response->Succeeded());
    EXPECT_EQ(response->statusCode, 500);
    EXPECT_EQ(response->error, "HTTP/1.1 500 Internal Server Error");
    EXPECT_EQ(response->body, "broken");
}

TEST(HttpClient, ARedirectIsNotFollowedAndIsNoSuccess) {
    LoopbackHttpServer target;
    for (int status : {301, 302, 307}) {
        // Location names a server that really listens, so a followed redirect would be answered
        // and show up in the target's list.
        LoopbackHttpServer redirecting({.status = status, .body = "", .headers = {{"Location", target.Url("/moved")}}});
        HttpClient client;
        std::optional<HttpResponse> response;
        client.Send(Post(redirecting.Url("/send-event")), [&](const HttpResponse& r) { response = r; });
        PollUntil(client, [&] { return response.has_value(); });
        ASSERT_TRUE(response) << status;
        EXPECT_EQ(response->result, HttpResult::ProtocolError) << status;
        EXPECT_FALSE(response->Succeeded()) << status;
        EXPECT_EQ(response->statusCode, status);
        // rfind with position 0 can match only at the start, which makes this a prefix check; the
        // reason phrase after the status is left open.
        EXPECT_EQ(response->error.rfind("HTTP/1.1 " + std::to_string(status) + " ", 0), 0u) << response->error;
        EXPECT_EQ(redirecting.Requests().size(), 1u) << status;
    }
    EXPECT_TRUE(target.Requests().empty()) << "a redirect was followed";
}

TEST(HttpClient, RequestsToThisMachineNeverGoThroughAProxyFromTheEnvironment) {
    // A live server, so a request wrongly sent through the proxy would get an answer and be
    // recorded instead of failing.
    LoopbackHttpServer proxy;
    // Changes the environment of the whole process, and comes before the clients are created so
    // that they would find it.
    ASSERT_EQ(setenv("http_proxy", proxy.Url().c_str(), 1), 0);
    const std::string port = std::to_string(LoopbackHttpServer::UnusedPort());
    for (const char* host : {"127.0.0.1", "127.0.0.2", "127.255.0.9", "localhost"}) {
        HttpClient client;
        std::optional<HttpResponse> response;
        client.Send(Post("http://" + std::string(host) + ":" + port + "/send-event"),
                    [&](const HttpResponse& r) { response = r; });
        PollUntil(client, [&] { return response.has_value(); });
        ASSERT_TRUE(response) << host;
        EXPECT_EQ(response->result, HttpResult::ConnectionError) << host << ": nothing listens there";
    }
    unsetenv("http_proxy");
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(proxy.Requests().empty()) << proxy.Requests().front().path;
}

TEST(HttpClient, RefusedConnectionIsAConnectionError) {
    HttpClient client;
    std::optional<HttpResponse> response;
    client.Send(Post("http://127.0.0.1:" + std::to_string(LoopbackHttpServer::UnusedPort()) + "/send-event"),
                [&](const HttpResponse& r) { response = r; });
    PollUntil(client, [&] { return response.has_value(); });
    ASSERT_TRUE(response);
    EXPECT_EQ(response->result, HttpResult::ConnectionError);
    // No status line was received, so the status stays 0.
    EXPECT_EQ(response->statusCode, 0);
    EXPECT_NE(response->error.find("connect"), std::string::npos) << response->error;
}

TEST(HttpClient, HangingServerTimesOutWhilePollKeepsReturning) {
    LoopbackHttpServer server({.mode = LoopbackHttpServer::Mode::Hang});
    HttpClient client;
    HttpRequest request = Post(server.Url("/send-event"));
    request.timeoutSeconds = 0.3f;
    std::optional<HttpResponse> response;
    client.Send(request, [&](const HttpResponse& r) { response = r; });

    int polls = PollUntil(client, [&] { return response.has_value(); });
    ASSERT_TRUE(response);
    EXPECT_EQ(response->result, HttpResult::Timeout);
    EXPECT_NE(response->error.find("Timeout"), std::string::npos) << response->error;
    EXPECT_EQ(server.Requests().size(), 1u) << "the request was delivered; only the answer never came";
    // Polls 2 ms apart over a 0.3 s timeout: each one came back while the request was pending.
    EXPECT_GT(polls, 20);
}

TEST(HttpClient, RequestsThatCannotBeMadeFailAtTheNextPoll) {
    struct Case {
        const char* label;
        HttpRequest request;
        const char* errorPart;
    };
    HttpRequest fileUrl = Post("file:///etc/passwd");
    // Nothing is expected to listen on this port, and a refused connection would also be a
    // ConnectionError. The errorPart check is what tells that the method was the reason.
    HttpRequest badMethod = Post("http://127.0.0.1:9/");
    badMethod.method = "DELETE";
    HttpRequest injected = Post("http://127.0.0.1:9/");
    // The line break would end this header and begin a second one of its own on the wire.
    injected.headers.push_back({"x-api-key", "key\r\nX-Injected: 1"});
    HttpRequest noTimeout = Post("http://127.0.0.1:9/");
    noTimeout.timeoutSeconds = 0.0f;
    for (const Case& c : {Case{"file URL", fileUrl, "http"}, Case{"method", badMethod, "method"},
                          Case{"header with a line break", injected, "header"},
                          Case{"zero timeout", noTimeout, "timeout"}}) {
        HttpClient client;
        std::optional<HttpResponse> response;
        client.Send(c.request, [&](const HttpResponse& r) { response = r; });
        EXPECT_FALSE(response) << c.label;
        // One poll has to be enough, because these failures wait for no network.
        client.Poll();
        ASSERT_TRUE(response) << c.label;
        EXPECT_EQ(response->result, HttpResult::ConnectionError) << c.label;
        EXPECT_NE(response->error.find(c.errorPart), std::string::npos) << c.label << ": " << response->error;
    }
}

TEST(HttpClient, CancelledOrDroppedRequestsNeverComplete) {
    LoopbackHttpServer server({.mode = LoopbackHttpServer::Mode::Hang});
    int completions = 0;
    {
        HttpClient client;
        auto cancelled = client.Send(Post(server.Url("/a")), [&](const HttpResponse&) { ++completions; });
        client.Send(Post(server.Url("/b")), [&](const HttpResponse&) { ++completions; });
        // Waits until the server holds both requests, so that cancelling and dropping hit requests
        // already in flight and not ones still unsent.
        PollUntil(client, [&] { return server.Requests().size() == 2; });
        EXPECT_TRUE(client.Cancel(cancelled));
        // A handle works once; cancelling again finds nothing and returns false.
        EXPECT_FALSE(client.Cancel(cancelled));
        EXPECT_EQ(client.PendingCount(), 1);
        client.Poll();
    }  // the client ends with /b still pending
    EXPECT_EQ(completions, 0);
}

TEST(HttpClient, TheWorldsClientIsPolledByItsFrames) {
    LoopbackHttpServer server;
    Engine::World world;
    std::optional<HttpResponse> response;
    int frameOfCompletion = -1;
    HttpClient::Current().Send(Post(server.Url("/send-event")), [&](const HttpResponse& r) {
        response = r;
        frameOfCompletion = world.clock.frameCount;
    });
    EXPECT_EQ(&HttpClient::Current(), &HttpClient::Current());
    // Does not use PollUntil, which would call Poll itself: here the world's frames alone must
    // move the request along.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!response && std::chrono::steady_clock::now() < deadline) {
        world.Frame(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->Succeeded()) << response->error;
    // The count is 1 in the first frame, so 0 would mean a completion outside any frame, and -1
    // that the callback never ran.
    EXPECT_GE(frameOfCompletion, 1);
}

#if BRAKEFIN_TEST_TLS

/// A TLS server on loopback with a freshly made self-signed certificate: a client that verifies
/// its peer must refuse it during the handshake, before any request is sent.
class SelfSignedTlsServer {
public:
    SelfSignedTlsServer() {
        key = EVP_EC_gen("P-256");
        certificate = X509_new();
        // X.509 versions count from zero, so 2 means version 3.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // The issuer equals the subject and the signature comes from the certificate's own key, so
        // no chain leads to an authority the client knows.
        X509_set_issuer_name(certificate, name);
        X509_sign(certificate, key, EVP_sha256());
        context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(context, certificate);
        SSL_CTX_use_PrivateKey(context, key);

        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port is left at 0, which lets the system choose a free one; getsockname reads it
        // back for Url().
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 4);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        // Started last, because Serve uses the listener and the context from its first moments.
        thread = std::thread([this] { Serve(); });
    }

    ~SelfSignedTlsServer() {
        // Must come before the frees, as Serve may still be using the socket and the context. Its
        // waits have 5 s limits, so the join does not hang on a client that stays away or goes
        // silent.
        thread.join();
        ::close(listener);
        SSL_CTX_free(context);
        X509_free(certificate);
        EVP_PKEY_free(key);
    }

    std::string Url() const { return "https://127.0.0.1:" + std::to_string(port) + "/send-event"; }
    // Written by the server's thread and read by the test's, hence atomic.
    std::atomic<bool> requestRead{false};

private:
    void Serve() {
        pollfd fd{listener, POLLIN, 0};
        if (::poll(&fd, 1, 5000) <= 0) return;
        int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0) return;
        timeval timeout{5, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, connection);
        // Only a finished handshake returns 1; a client that rejects the certificate breaks off
        // before that, and the flag stays false.
        if (SSL_accept(ssl) == 1) {
            char buffer[1024];
            if (SSL_read(ssl, buffer, sizeof buffer) > 0) requestRead = true;
            SSL_shutdown(ssl);
        }
        // A failed handshake leaves entries in OpenSSL's error queue for this thread.
        ERR_clear_error();
        // SSL_set_fd does not hand over ownership of the socket, so it is closed separately.
        SSL_free(ssl);
        ::close(connection);
    }

    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    SSL_CTX* context = nullptr;
    int listener = -1;
    int port = 0;
    std::thread thread;
};

TEST(HttpClient, HttpsRefusesAPeerItCannotVerify) {
    SelfSignedTlsServer server;
    HttpClient client;
    HttpRequest request = Post(server.Url());
    request.headers.push_back({"x-api-key", "secret"});
    std::optional<HttpResponse> response;
    client.Send(request, [&](const HttpResponse& r) { response = r; });
    PollUntil(client, [&] { return response.has_value(); });
    ASSERT_TRUE(response);
    EXPECT_EQ(response->result, HttpResult::ConnectionError);
    // A refused connection gives the same result, so the text must show that the certificate was
    // the cause.
    EXPECT_NE(response->error.find("certificate"), std::string::npos) << response->error;
    EXPECT_FALSE(server.requestRead) << "the request, API key and all, must not reach an unverified peer";
}

#endif

}  // namespace
