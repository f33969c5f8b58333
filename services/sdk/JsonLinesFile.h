#pragma once

#include <filesystem>
#include <string>

#include "engine/resources/Fields.h"

namespace Norvik::Sdk {

/// An append-only file of JSON documents, one per line: how the desktop SDK stand-ins keep a
/// record of what the game reported. Each line is written and flushed at once, so a crash loses
/// at most the line being written. A file that cannot be written is reported once and then
/// skipped; the game goes on.
class JsonLinesFile {
public:
    explicit JsonLinesFile(std::filesystem::path path) : path(std::move(path)) {}

    /// Appends `document` with a "time" field (UTC, ISO 8601 with milliseconds) put first.
    void Append(const Engine::Json& document);

    const std::filesystem::path& Path() const { return path; }

    /// The current UTC time as "2024-05-01T12:34:56.789Z".
    static std::string UtcNow();

private:
    std::filesystem::path path;
    bool failureReported = false;
};

}  // namespace Norvik::Sdk
