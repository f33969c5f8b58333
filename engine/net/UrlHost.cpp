/*
 * Decides from the host text alone, without a name lookup, whether a URL points at this machine.
 */
#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "engine/net/Url.h"

namespace Engine {

bool Url::HostIsLoopback() const {
    constexpr std::string_view localhost = "localhost";
    // Lengths must match too, so "localhost.example" fails.
    if (std::equal(host.begin(), host.end(), localhost.begin(), localhost.end(),
                   [](unsigned char a, char b) { return std::tolower(a) == b; }))
        return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        // inet_pton takes no brackets: "[::1]" is passed as "::1".
        in6_addr address{};
        return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &address) == 1 &&
               IN6_IS_ADDR_LOOPBACK(&address);
    }
    in_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

}  // namespace Engine
