// What the HTTP client costs the frame: one Poll with nothing pending, and with N requests
// waiting on a loopback listener that never answers (the kernel completes the connections, the
// requests are written, and no response ever comes), the way a hanging gateway looks.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "engine/net/HttpClient.h"

namespace {

class SilentListener {
public:
    SilentListener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd, 128);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/send-event";
    }
    ~SilentListener() { ::close(fd); }
    std::string url;

private:
    int fd = -1;
};

void BM_HttpClientPoll(benchmark::State& state) {
    SilentListener listener;
    Engine::HttpClient client;
    for (int i = 0; i < state.range(0); ++i) {
        Engine::HttpRequest request;
        request.url = listener.url;
        request.body = R"({"userId":"u","applicationName":"Brakefin","eventName":"engagement","parameters":""})";
        request.headers = {{"Content-Type", "application/json"}};
        request.timeoutSeconds = 600.0f;
        client.Send(request, [](const Engine::HttpResponse&) {});
    }
    for (int i = 0; i < 50; ++i) client.Poll();  // connected and written before measuring
    for (auto _ : state) client.Poll();
    state.counters["pending"] = client.PendingCount();
}
BENCHMARK(BM_HttpClientPoll)->Arg(0)->Arg(1)->Arg(8)->Arg(32);

}  // namespace

BENCHMARK_MAIN();
