/*
 * Builds the rows of a blow-away CSV file and shares one open handle per path. Open looks the path
 * up in a table of weak references, so the callers' shared pointers alone decide how long the file
 * stays open.
 */
#include "game/ragdoll/BlowawayCsv.h"

#include <cerrno>
#include <cstring>
#include <map>

#include "engine/core/NumberFormat.h"

namespace PIDRagdoll {

namespace {

// Doubles inner quotes and wraps the result, so a"b becomes "a""b".
std::string Quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string QuotedWhenNeeded(std::string_view text) {
    return text.find_first_of(",\"\r\n") == std::string_view::npos ? std::string(text) : Quoted(text);
}

/// Files open in this run by path; entries expire with the last component that writes to them.
std::map<std::filesystem::path, std::weak_ptr<BlowawayCsvFile>>& OpenFiles() {
    static std::map<std::filesystem::path, std::weak_ptr<BlowawayCsvFile>> files;
    return files;
}

}  // namespace

std::string BlowawayCsvFileName(std::time_t localTime) {
    std::tm parts{};
    // Converts the epoch time to the machine's time zone; the finished stamp is 15 characters,
    // well within the buffer.
    localtime_r(&localTime, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &parts);
    return std::string("blowaway_debug_") + stamp + ".csv";
}

std::string FormatBlowawayCsvLine(double time, std::string_view type, std::string_view bone, double value,
                                  std::string_view detail) {
    // Time 1.5, type Contact, bone Head, value 2 and detail x give 1.5000,Contact,Head,2.000,"x".
    return Engine::FormatFixed(time, 4) + "," + QuotedWhenNeeded(type) + "," + QuotedWhenNeeded(bone) + "," +
           Engine::FormatFixed(value, 3) + "," + Quoted(detail);
}

std::shared_ptr<BlowawayCsvFile> BlowawayCsvFile::Open(const std::filesystem::path& path, std::string& error) {
    auto& files = OpenFiles();
    // Normalising makes logs/./a.csv and logs/a.csv one key. It works on the text alone, so links
    // on disk are not resolved.
    std::filesystem::path key = path.lexically_normal();
    if (auto it = files.find(key); it != files.end()) {
        if (std::shared_ptr<BlowawayCsvFile> open = it->second.lock()) return open;
        // The last owner has gone and its handle is closed, so the path is opened afresh below,
        // which truncates the earlier content.
        files.erase(it);
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    // The constructor is private, which rules out std::make_shared here.
    std::shared_ptr<BlowawayCsvFile> created(new BlowawayCsvFile(path, file));
    created->WriteLine(kBlowawayCsvHeader);
    files[key] = created;
    return created;
}

BlowawayCsvFile::~BlowawayCsvFile() {
    std::fflush(file);
    std::fclose(file);
}

void BlowawayCsvFile::WriteLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
    std::fflush(file);
}

}  // namespace PIDRagdoll
