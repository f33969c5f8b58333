/*
 * Appends JSON documents to a file and repairs its end when an earlier write was cut short.
 * `Append` builds the text and ensures the folder exists, then `WriteLine` opens the file, lets
 * `MendLastLine` fix the tail and writes. The mended size is the point a failed write is rolled
 * back to, so mending has to come first. The low-level helpers report failure through errno, which
 * becomes a reason text for the log.
 */
#include "services/sdk/JsonLinesFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"

namespace Norvik::Sdk {

namespace {

/// A tail longer than this is not read back to see whether it is a whole line.
constexpr off_t kLongestLine = 1 << 20;

// Closes the descriptor on every way out of `WriteLine`. A negative value from a failed open is
// skipped, and copying is barred because two owners would close the same descriptor twice.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd(fd) {}
    ~FileHandle() {
        if (fd >= 0) ::close(fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int fd;
};

// Has to be called straight after the failing call, before another one overwrites errno.
std::string LastError() { return std::strerror(errno); }

// `write` may accept fewer bytes than asked, so the loop advances until none are left. An
// interrupted call is retried. A result of 0 sets no errno, so EIO is supplied for `LastError`.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reaching the end of the file before `size` bytes counts as a failure, reported as EIO.
bool ReadAt(int fd, char* data, std::size_t size, off_t offset) {
    while (size > 0) {
        ssize_t n = ::pread(fd, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

/// Where the last line of a file of `size` bytes starts: just after its last newline, or 0.
bool LastLineStart(int fd, off_t size, off_t& start) {
    char chunk[4096];
    off_t end = size;
    while (end > 0) {
        // Blocks are read from the end backwards. A file of 10000 bytes without a newline is read
        // as 5904 to 10000, 1808 to 5904, then 0 to 1808.
        off_t begin = end > static_cast<off_t>(sizeof chunk) ? end - static_cast<off_t>(sizeof chunk) : 0;
        if (!ReadAt(fd, chunk, static_cast<std::size_t>(end - begin), begin)) return false;
        // `i` is one past the character tested, so `begin + i` is the offset just after the
        // newline.
        for (off_t i = end - begin; i > 0; --i)
            if (chunk[i - 1] == '\n') {
                start = begin + i;
                return true;
            }
        end = begin;
    }
    start = 0;
    return true;
}

}  // namespace

std::string JsonLinesFile::UtcNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // Seven integers of up to 11 characters, seven separators and the terminator come to 85 bytes,
    // so the text fits whatever the fields hold.
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return text;
}

bool JsonLinesFile::MendLastLine(int fd, off_t& size, std::string& reason) const {
    char last = '\n';
    // An empty file has no unfinished line, and there is no byte at `size - 1` to read.
    if (size == 0) return true;
    if (!ReadAt(fd, &last, 1, size - 1)) {
        reason = "cannot read the file: " + LastError();
        return false;
    }
    if (last == '\n') return true;
    off_t start = 0;
    if (!LastLineStart(fd, size, start)) {
        reason = "cannot read the file: " + LastError();
        return false;
    }
    // A whole line that only lacks its newline keeps its event; a torn one (the disk filled, the
    // process died mid-write) is cut off, so every line stays one JSON document.
    bool whole = false;
    // The limit bounds the memory used. A longer tail is not parsed, stays not `whole` and is cut
    // off.
    if (size - start <= kLongestLine) {
        std::string tail(static_cast<std::size_t>(size - start), '\0');
        if (!ReadAt(fd, tail.data(), tail.size(), start)) {
            reason = "cannot read the file: " + LastError();
            return false;
        }
        // With exceptions off, a parse error gives a discarded value, which is no object. A
        // fragment that happens to parse, such as a bare number, is refused too.
        whole = Engine::Json::parse(tail, nullptr, false).is_object();
    }
    if (whole) {
        // The file is open with O_APPEND, so the newline lands at the end although the reads above
        // used other offsets.
        if (!WriteAll(fd, "\n", 1)) {
            reason = "cannot end the last line: " + LastError();
            if (::ftruncate(fd, size) != 0) reason += " (nor restore it)";
            return false;
        }
        size += 1;
        return true;
    }
    // With `size` 120 and `start` 100, the last 20 bytes go and the file ends at the previous
    // newline.
    if (::ftruncate(fd, start) != 0) {
        reason = "cannot remove a torn last line: " + LastError();
        return false;
    }
    Engine::Log::Warning("[" + path.filename().string() + "] removed a torn last line of " +
                         std::to_string(size - start) + " bytes");
    size = start;
    return true;
}

bool JsonLinesFile::WriteLine(const std::string& line, std::string& reason) const {
    // Mending reads the tail, hence O_RDWR rather than write-only. O_CLOEXEC keeps the descriptor
    // out of programs the process starts.
    FileHandle file(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (file.fd < 0) {
        reason = "cannot open the file: " + LastError();
        return false;
    }
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) {
        reason = "cannot read the file's size: " + LastError();
        return false;
    }
    off_t size = status.st_size;
    if (!MendLastLine(file.fd, size, reason)) return false;
    if (WriteAll(file.fd, line.data(), line.size())) return true;
    // Part of the line may be on disk (a full disk, a size limit): take it back off.
    reason = "cannot write the file: " + LastError();
    // `size` is the length after mending, so the cut falls exactly at the end of the last whole
    // line. The reason was taken beforehand because this call may change errno.
    if (::ftruncate(file.fd, size) != 0) reason += "; the part written stays until the next line mends it";
    return false;
}

void JsonLinesFile::Append(const Engine::Json& document) {
    Engine::Json line = Engine::Json::object();
    line["time"] = UtcNow();
    // A "time" key in the document itself replaces the stamp set above.
    for (const auto& [key, value] : document.items()) line[key] = value;

    std::string text;
    try {
        // Invalid UTF-8 in a reported string is replaced rather than losing the whole line.
        text = line.dump(-1, ' ', false, Engine::Json::error_handler_t::replace);
    } catch (const std::exception& e) {
        Engine::Log::Error("[" + path.filename().string() + "] cannot encode a line: " + e.what());
        return;
    }
    // The newline joins the same buffer as the document. Newlines inside strings are escaped by
    // `dump`, so this is the only one in the line.
    text += '\n';

    std::string reason;
    // A folder failure skips the write, and `reason` then holds the folder's message.
    bool written = Engine::DataFolder::EnsureExists(path.parent_path(), reason) && WriteLine(text, reason);
    if (written) {
        // A success re-arms the report, so each unbroken series of failures is logged once.
        failureReported = false;
    } else if (!failureReported) {
        failureReported = true;
        Engine::Log::Error("[" + path.filename().string() + "] " + path.string() + ": " + reason);
    }
}

}  // namespace Norvik::Sdk
