#pragma once

#include <string>

namespace Engine {

/// An absolute URL split into its parts by the parser of the HTTP stack (libcurl's, or the
/// browser's in the browser build), so that a check made on a
/// URL is about the same host, port and user-info that a request to it would use.
struct Url {
    std::string scheme;        ///< lower case: "https"
    std::string host;          ///< as libcurl will connect to it; IPv6 addresses in brackets, "[::1]"
    std::string port;          ///< "" when the URL names none
    std::string path;          ///< "/" at least
    bool hasUserInfo = false;  ///< a user name, password or login options before the host

    /// False with `error` saying why when libcurl would not take `text` as an absolute URL of a
    /// scheme it supports.
    static bool Parse(const std::string& text, Url& out, std::string& error);

    /// The host is this machine: "localhost", an address in 127.0.0.0/8 or ::1.
    bool HostIsLoopback() const;
};

}  // namespace Engine
