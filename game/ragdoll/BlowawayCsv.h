#pragma once

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace PIDRagdoll {

/// First line of every blow-away CSV file.
inline constexpr std::string_view kBlowawayCsvHeader = "time,type,bone,value,detail";

/// "blowaway_debug_" + `localTime` as yyyyMMdd_HHmmss + ".csv".
std::string BlowawayCsvFileName(std::time_t localTime);

/// One row without its line end: time with 4 decimals, type, bone, value with 3 decimals, and the
/// detail always in double quotes with its quotes doubled. Type and bone are quoted the same way
/// only when they hold a comma, a quote or a line break, so a bone name cannot split the row.
std::string FormatBlowawayCsvLine(double time, std::string_view type, std::string_view bone, double value,
                                  std::string_view detail);

/// An open blow-away CSV file. Every debug component writing to the same path in this run shares
/// one: enemies of one template start in the same second and so pick the same name, and separate
/// handles would truncate the file under each other and overwrite each other's lines.
class BlowawayCsvFile {
public:
    /// The file at `path`: the one already open in this run, or a new one, created (overwriting)
    /// with its header written and flushed. Null with `error` set when it cannot be created.
    static std::shared_ptr<BlowawayCsvFile> Open(const std::filesystem::path& path, std::string& error);

    BlowawayCsvFile(const BlowawayCsvFile&) = delete;
    BlowawayCsvFile& operator=(const BlowawayCsvFile&) = delete;
    /// Flushes and closes.
    ~BlowawayCsvFile();

    /// Appends `line` and a line end, then flushes, so a crash loses at most the line being written.
    void WriteLine(std::string_view line);
    const std::filesystem::path& Path() const { return path; }

private:
    BlowawayCsvFile(std::filesystem::path path, std::FILE* file) : path(std::move(path)), file(file) {}

    std::filesystem::path path;
    std::FILE* file;
};

}  // namespace PIDRagdoll
