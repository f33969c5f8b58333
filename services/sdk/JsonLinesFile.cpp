#include "services/sdk/JsonLinesFile.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"

namespace Norvik::Sdk {

std::string JsonLinesFile::UtcNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return text;
}

void JsonLinesFile::Append(const Engine::Json& document) {
    Engine::Json line = Engine::Json::object();
    line["time"] = UtcNow();
    for (const auto& [key, value] : document.items()) line[key] = value;

    std::string text;
    try {
        // Invalid UTF-8 in a reported string is replaced rather than losing the whole line.
        text = line.dump(-1, ' ', false, Engine::Json::error_handler_t::replace);
    } catch (const std::exception& e) {
        Engine::Log::Error("[" + path.filename().string() + "] cannot encode a line: " + e.what());
        return;
    }

    std::string reason;
    bool written = Engine::DataFolder::EnsureExists(path.parent_path(), reason);
    if (written) {
        std::ofstream out(path, std::ios::app | std::ios::binary);
        out << text << '\n';
        out.flush();
        written = static_cast<bool>(out);
        if (!written) reason = "cannot write the file";
    }
    if (written) {
        failureReported = false;
    } else if (!failureReported) {
        failureReported = true;
        Engine::Log::Error("[" + path.filename().string() + "] " + path.string() + ": " + reason);
    }
}

}  // namespace Norvik::Sdk
