#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "engine/resources/Fields.h"

namespace Norvik::Sdk {

/// An append-only file of JSON documents, one per line: how the desktop SDK stand-ins keep a
/// record of what the game reported. Each line is written at once, so a crash loses at most the
/// line being written. Every line in the file is one whole document: a line only partly written
/// (a full disk) is taken back off, and a torn last line left by an earlier run is cut off
/// before the next line goes after it (a whole last line without its newline gets one). A file
/// that cannot be written is reported once and then skipped; the game goes on.
class JsonLinesFile {
public:
    explicit JsonLinesFile(std::filesystem::path path) : path(std::move(path)) {}

    /// Appends `document` with a "time" field (UTC, ISO 8601 with milliseconds) put first.
    void Append(const Engine::Json& document);

    const std::filesystem::path& Path() const { return path; }

    /// The current UTC time as "2024-05-01T12:34:56.789Z".
    static std::string UtcNow();

private:
    /// Opens the file, mends its end and appends `line` (newline included), all or nothing.
    bool WriteLine(const std::string& line, std::string& reason) const;
    /// Makes the file of `size` bytes end in a newline; `size` becomes its new length.
    bool MendLastLine(int fd, off_t& size, std::string& reason) const;

    std::filesystem::path path;
    bool failureReported = false;
};

}  // namespace Norvik::Sdk
