/*
 * Runs a single-threaded poll loop that plays the server side of HTTP for a test. The constructor
 * binds the socket and starts Run, which turns each accepted socket into a Client, gathers its
 * bytes until Parse finds a whole request, stores that in `requests` and then, in Respond mode,
 * calls Answer and closes the connection. The test thread reads `requests` through copies taken
 * under `mutex`, and WaitForRequests sleeps on `received` until Run has stored enough. Check
 * Listening before using Port or Url, since a failed bind leaves the object without a port or a
 * thread.
 */
#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for network tests: it listens on an ephemeral port in a
// thread of its own, records every request it reads, and either answers each with a fixed status,
// headers and body or holds the connection open without answering (a gateway that hangs). It
// takes a bounded number of connections and stops by itself after a bounded time, so a test that
// goes wrong cannot leave it running.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace NetTest {

struct ReceivedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  ///< names in lower case
    std::string body;
    int connection = 0;  ///< order in which its connection was accepted, from 0

    // Gives an empty string for a header that is absent, so a caller cannot tell it from one sent
    // with an empty value. The name must be passed in lower case, because Parse stores it that
    // way.
    std::string Header(const std::string& lowerCaseName) const {
        auto it = headers.find(lowerCaseName);
        return it == headers.end() ? std::string() : it->second;
    }
};

class LoopbackHttpServer {
public:
    // Hang still reads and records the request; it only leaves out the answer and the close that
    // follows it.
    enum class Mode { Respond, Hang };

    struct Options {
        Mode mode = Mode::Respond;
        int status = 200;
        std::string body = "{}";
        int maxConnections = 16;
        std::chrono::milliseconds lifetime{20000};
        std::vector<std::pair<std::string, std::string>> headers{};  ///< added to each answer ("Location", url)
    };

    LoopbackHttpServer() : LoopbackHttpServer(Options{}) {}
    // On failure this returns early with `port` still 0 and no thread running, a state that
    // Listening reports and the destructor copes with.
    explicit LoopbackHttpServer(Options options) : options(std::move(options)) {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, so servers in parallel tests don't collide.
        address.sin_port = 0;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 16) != 0)
            return;
        // The chosen port is known only after the bind, so it is read back here. It is set before
        // the thread starts and not changed afterwards, which is why Port and Url need no lock.
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        thread = std::thread([this] { Run(); });
    }

    ~LoopbackHttpServer() {
        // The order matters: the flag ends the loop in Run, the join waits for it, and only then
        // is the listener closed, so Run cannot poll a descriptor that is already gone.
        stop = true;
        if (thread.joinable()) thread.join();
        if (listener >= 0) ::close(listener);
    }

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool Listening() const { return port != 0; }
    int Port() const { return port; }
    std::string Url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    /// In the order the requests were read.
    std::vector<ReceivedRequest> Requests() const {
        std::lock_guard lock(mutex);
        return requests;
    }

    /// In the order their connections were made, which is the order a client opened them in.
    std::vector<ReceivedRequest> RequestsByConnection() const {
        // Works on the copy made by Requests, so the sort runs without the lock. If connection 1
        // sends its request before connection 0, Requests gives 1, 0 and this gives 0, 1.
        std::vector<ReceivedRequest> sorted = Requests();
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const ReceivedRequest& a, const ReceivedRequest& b) { return a.connection < b.connection; });
        return sorted;
    }

    /// Waits until `count` requests have been read, at most `timeout`.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
        std::unique_lock lock(mutex);
        // The predicate is tested before sleeping, so requests read before the call count too and
        // a notification sent earlier is not missed. The result is false if the timeout passes
        // with fewer than `count`.
        return received.wait_for(lock, timeout, [&] { return requests.size() >= count; });
    }

    /// A loopback port with nothing listening on it (bound once, then released).
    static int UnusedPort() {
        // The port is free again on return, so another process could in principle take it before
        // the test connects.
        int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(probe);
        return ntohs(address.sin_port);
    }

private:
    struct Client {
        // Set to -1 once the socket is closed, which marks the entry for removal at the end of the
        // round in Run.
        int fd = -1;
        int index = 0;
        std::string buffer;
        bool answered = false;  ///< a complete request was read
    };

    static std::string Lower(std::string text) {
        // The lambda takes unsigned char because tolower is undefined for negative values, which a
        // plain char above 127 may have.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }

    static std::string Trim(const std::string& text) {
        auto begin = text.find_first_not_of(" \t");
        auto end = text.find_last_not_of(" \t\r");
        return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
    }

    /// A complete request from the front of `buffer`, if one has arrived.
    static bool Parse(const std::string& buffer, ReceivedRequest& out) {
        // Called again on the whole buffer after each read, so a request split over several
        // packets simply returns false until the rest arrives. `out` may be partly filled by then;
        // Run passes a fresh one each time.
        auto headEnd = buffer.find("\r\n\r\n");
        if (headEnd == std::string::npos) return false;
        std::string head = buffer.substr(0, headEnd);
        std::size_t lineEnd = head.find("\r\n");
        std::string requestLine = head.substr(0, lineEnd);
        auto firstSpace = requestLine.find(' ');
        auto secondSpace = requestLine.find(' ', firstSpace + 1);
        out.method = requestLine.substr(0, firstSpace);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path starts at 4 and is 6 - 3 -
        // 1 = 2 characters long: "/a".
        out.path = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        out.headers.clear();
        // `lineEnd` is the line break before the header about to be read. The head was cut before
        // its final blank line, so the last header has no break after it, `next` becomes npos and
        // the loop ends. A repeated header keeps its last value.
        while (lineEnd != std::string::npos) {
            std::size_t next = head.find("\r\n", lineEnd + 2);
            std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
            if (auto colon = line.find(':'); colon != std::string::npos)
                out.headers[Lower(line.substr(0, colon))] = Trim(line.substr(colon + 1));
            lineEnd = next;
        }
        std::size_t length = out.headers.count("content-length") ? std::stoul(out.headers["content-length"]) : 0;
        // The 4 is the length of the blank-line separator. Without a Content-Length the body
        // counts as empty and the request is complete as soon as its head is.
        if (buffer.size() < headEnd + 4 + length) return false;
        out.body = buffer.substr(headEnd + 4, length);
        return true;
    }

    static const char* Reason(int status) {
        switch (status) {
            case 200: return "OK";
            case 301: return "Moved Permanently";
            case 302: return "Found";
            case 307: return "Temporary Redirect";
            case 400: return "Bad Request";
            case 403: return "Forbidden";
            case 500: return "Internal Server Error";
            default: return "Status";
        }
    }

    std::string ExtraHeaders() const {
        std::string lines;
        for (const auto& [name, value] : options.headers) lines += name + ": " + value + "\r\n";
        return lines;
    }

    void Answer(int fd) const {
        // Content-Length is taken from the body as configured, and "Connection: close" matches
        // Run, which closes the socket straight after the answer.
        std::string response = "HTTP/1.1 " + std::to_string(options.status) + " " + Reason(options.status) +
                               "\r\nContent-Type: application/json\r\n" + ExtraHeaders() + "Content-Length: " +
                               std::to_string(options.body.size()) + "\r\nConnection: close\r\n\r\n" + options.body;
        std::size_t sent = 0;
        while (sent < response.size()) {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
            // closed connection into an error return, where SIGPIPE would end the test process.
            ssize_t n = ::send(fd, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    void Run() {
        auto deadline = std::chrono::steady_clock::now() + options.lifetime;
        std::vector<Client> clients;
        int accepted = 0;
        while (!stop && std::chrono::steady_clock::now() < deadline) {
            std::vector<pollfd> fds;
            // At the connection limit the listener stays in slot 0 but asks for no events, so the
            // slots after it still line up with `clients`.
            fds.push_back({listener, static_cast<short>(accepted < options.maxConnections ? POLLIN : 0), 0});
            for (const Client& c : clients) fds.push_back({c.fd, POLLIN, 0});
            // The 10 ms timeout bounds how long an idle loop takes to notice `stop` or the
            // deadline.
            if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                int fd = ::accept(listener, nullptr, nullptr);
                // The new client has no slot in `fds` yet, so it is first read in the next round.
                // The loop below is bounded by `fds`, not by `clients`, for that reason.
                if (fd >= 0) clients.push_back({fd, accepted++, {}, false});
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                // Hang-ups and errors go to recv as well, whose result of 0 or less leads to the
                // close.
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                Client& client = clients[i - 1];
                char chunk[4096];
                ssize_t n = ::recv(client.fd, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    ::close(client.fd);
                    client.fd = -1;
                    continue;
                }
                client.buffer.append(chunk, static_cast<std::size_t>(n));
                ReceivedRequest request;
                // One request is recorded per connection. In Hang mode later bytes are still read,
                // so that the client's close is noticed, but they are not parsed again.
                if (client.answered || !Parse(client.buffer, request)) continue;
                client.answered = true;
                request.connection = client.index;
                {
                    // Stored before the answer goes out, so a client that has its response will
                    // already find its request in Requests.
                    std::lock_guard lock(mutex);
                    requests.push_back(std::move(request));
                }
                received.notify_all();
                if (options.mode == Mode::Respond) {
                    Answer(client.fd);
                    ::close(client.fd);
                    client.fd = -1;
                }
            }
            // Closed clients are removed only after the loop, because erasing inside it would
            // shift the indexes that pair `fds[i]` with `clients[i - 1]`.
            std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
        }
        // Connections still held open, as in Hang mode, are closed here when the server stops.
        for (const Client& c : clients) ::close(c.fd);
    }

    Options options;
    int listener = -1;
    int port = 0;
    // Written by the destructor's thread and read by Run without the mutex, hence atomic.
    std::atomic<bool> stop{false};
    std::thread thread;
    mutable std::mutex mutex;
    mutable std::condition_variable received;
    std::vector<ReceivedRequest> requests;
};

}  // namespace NetTest
