/*
 * Chooses the game's data folder and creates it on request. `Path` takes its answer from
 * `Location`, which prefers the override kept by `Set` and otherwise works out `Default` from the
 * environment on each call. The override and the set of failures already logged share one mutex,
 * held only while they are accessed.
 */
#include "engine/storage/DataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"

namespace Engine {

namespace {

struct DataFolderState {
    std::mutex mutex;
    std::filesystem::path override;
    std::set<std::filesystem::path> reportedFailures;
};

// A function-local static is built on first use, so the state is ready even when another static's
// initializer asks for the folder.
DataFolderState& State() {
    static DataFolderState state;
    return state;
}

// An unset variable and an empty one both give an empty path, so callers have a single case to
// test.
std::filesystem::path EnvironmentPath(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return {};
    return value;
}

std::filesystem::path HomeFolder() {
    std::filesystem::path home = EnvironmentPath("HOME");
    if (!home.empty()) return home;
    // Without $HOME (a service or a stripped environment) the password database still knows.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // `sysconf` returns -1 when it has no size to suggest, hence the fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives result 0 with `found` null, so both are checked. `pw_dir`
    // points into `buffer`; the returned path copies it before the buffer goes away.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

}  // namespace

void DataFolder::Set(const std::filesystem::path& path) {
    std::error_code error;
    // Made absolute here so that a later change of the working directory cannot move the folder.
    // If that fails, the path is kept as given.
    std::filesystem::path absolute = path.empty() ? path : std::filesystem::absolute(path, error);
    if (error) absolute = path;
    DataFolderState& state = State();
    std::lock_guard lock(state.mutex);
    // Normalizing works on the text alone: "/a/b/../c" becomes "/a/c" without a look at the disk.
    state.override = absolute.lexically_normal();
}

std::filesystem::path DataFolder::Location() {
    {
        DataFolderState& state = State();
        std::lock_guard lock(state.mutex);
        if (!state.override.empty()) return state.override;
    }
    return Default();
}

std::filesystem::path DataFolder::Default() {
    // The XDG rules ignore a relative $XDG_DATA_HOME.
    std::filesystem::path dataHome = EnvironmentPath("XDG_DATA_HOME");
    if (!dataHome.empty() && dataHome.is_absolute()) return dataHome / gameFolderName;
    std::filesystem::path home = HomeFolder();
    if (!home.empty()) return home / ".local" / "share" / gameFolderName;
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    // The last resort is a folder under the working directory, or under "." when even that cannot
    // be determined.
    return (error ? std::filesystem::path(".") : current) / gameFolderName;
}

std::filesystem::path DataFolder::Path() {
    std::filesystem::path folder = Location();
    std::string reason;
    if (!EnsureExists(folder, reason)) {
        DataFolderState& state = State();
        bool firstReport;
        {
            std::lock_guard lock(state.mutex);
            // `insert` reports true only for a folder not yet in the set. The lock ends before
            // logging, so code run by the log call can ask for the folder without deadlocking.
            firstReport = state.reportedFailures.insert(folder).second;
        }
        if (firstReport) Log::Error("[DataFolder] Cannot create the data folder \"" + folder.string() + "\": " + reason);
    }
    return folder;
}

bool DataFolder::EnsureExists(const std::filesystem::path& folder, std::string& reason) {
    std::error_code error;
    // The return value is ignored because it is also false for a folder that already exists;
    // `error` is what tells a failure.
    std::filesystem::create_directories(folder, error);
    if (error) {
        reason = error.message();
        return false;
    }
    if (!std::filesystem::is_directory(folder, error)) {
        reason = "it exists and is not a folder";
        return false;
    }
    return true;
}

}  // namespace Engine
