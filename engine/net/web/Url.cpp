#include "engine/net/Url.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

namespace Engine {

namespace {

// The browser's own URL parser (the one fetch uses) splits the text; the parts come back as one
// string, each part followed by a NUL. A text it refuses gives null.
// clang-format off
EM_JS(char*, brakefin_parse_url, (const char* text), {
    var url;
    try { url = new URL(UTF8ToString(text)); } catch (e) { return 0; }
    var parts = [url.protocol.replace(/:$/, "").toLowerCase(), url.hostname, url.port, url.pathname || "/",
                 (url.username || url.password) ? "1" : ""];
    var nul = String.fromCharCode(0);
    var joined = parts.join(nul) + nul;
    var size = lengthBytesUTF8(joined) + 1;
    var out = _malloc(size);
    stringToUTF8(joined, out, size);
    return out;
});
// clang-format on

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

}  // namespace

bool Url::Parse(const std::string& text, Url& out, std::string& error) {
    std::unique_ptr<char, FreeDeleter> parts(brakefin_parse_url(text.c_str()));
    if (!parts) {
        error = "not an absolute URL";
        return false;
    }
    const char* next = parts.get();
    auto take = [&next] {
        std::string part = next;
        next += part.size() + 1;
        return part;
    };
    Url url;
    url.scheme = take();
    url.host = take();
    url.port = take();
    url.path = take();
    url.hasUserInfo = !take().empty();
    if (url.scheme != "http" && url.scheme != "https") {
        error = "unsupported URL scheme '" + url.scheme + "'";
        return false;
    }
    out = std::move(url);
    return true;
}

}  // namespace Engine
