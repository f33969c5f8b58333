#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <vector>

namespace Norvik::HyperCasual {

/// When the application was installed, read from the creation times of its folders.
struct InstallTimestamp {
    /// The answer when no folder tells.
    static constexpr std::int64_t unknown = std::numeric_limits<std::int64_t>::max();

    /// The folder's creation time in whole seconds since 1970 (UTC), times 1,000,000; 0 for a
    /// missing folder or one whose creation time cannot be read (logged).
    static std::int64_t GetDirectoryCreateTimestamp(const std::filesystem::path& folder);

    /// The smallest non-zero timestamp of `folders`, else `unknown`.
    static std::int64_t Smallest(const std::vector<std::filesystem::path>& folders);

    /// Over the application's folders: the parents of the data and streaming-assets paths, then
    /// those paths themselves.
    static std::int64_t OfApplication();
};

}  // namespace Norvik::HyperCasual
