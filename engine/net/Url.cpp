/*
 * Splits a URL with libcurl's own URL parser, so the parts match what a request would use. Parse
 * loads the text into a handle, reads each part through the Part helpers and fills a local Url,
 * which reaches `out` only on success; a failed parse leaves `out` as it was.
 */
#include "engine/net/Url.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace Engine {

namespace {

struct CurlUrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

/// The part, or "" when the URL has none.
std::string Part(CURLU* handle, CURLUPart part, bool& present) {
    char* value = nullptr;
    // A missing part makes curl_url_get return an error code, which here only means "not present".
    present = curl_url_get(handle, part, &value, 0) == CURLUE_OK && value;
    std::string text = present ? value : "";
    // The string is allocated by libcurl and must go back through curl_free, which accepts null.
    curl_free(value);
    return text;
}

std::string Part(CURLU* handle, CURLUPart part) {
    bool present = false;
    return Part(handle, part, present);
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

bool Url::Parse(const std::string& text, Url& out, std::string& error) {
    std::unique_ptr<CURLU, CurlUrlDeleter> handle(curl_url());
    if (!handle) {
        error = "out of memory";
        return false;
    }
    // With no flags set libcurl does not guess a scheme, so "example.com/x" is refused.
    if (CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0); code != CURLUE_OK) {
        error = curl_url_strerror(code);
        return false;
    }
    Url url;
    url.scheme = Lower(Part(handle.get(), CURLUPART_SCHEME));
    url.host = Part(handle.get(), CURLUPART_HOST);
    url.port = Part(handle.get(), CURLUPART_PORT);
    url.path = Part(handle.get(), CURLUPART_PATH);
    // One of the three is enough; their text is dropped and only the fact is kept.
    for (CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS}) {
        bool present = false;
        Part(handle.get(), part, present);
        url.hasUserInfo = url.hasUserInfo || present;
    }
    out = std::move(url);
    return true;
}

}  // namespace Engine
