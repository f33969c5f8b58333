/*
 * Dates an installation by the earliest creation time found among the application's folders.
 * OfApplication gathers four paths and hands them to Smallest, which asks
 * GetDirectoryCreateTimestamp about them in turn and keeps the minimum. Two different values stand
 * for no answer: 0 for a single folder, the largest 64-bit integer for the whole search. The two
 * outer steps catch and log standard exceptions, while the folder query lets them through.
 */
#include "services/InstallTimestamp.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"

namespace Norvik::HyperCasual {

namespace {

std::string UtcText(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

}  // namespace

std::int64_t InstallTimestamp::GetDirectoryCreateTimestamp(const std::filesystem::path& folder) {
    std::string message = "GetDirectoryCreateTimestamp : " + folder.string();
#if defined(__GLIBC__)
    struct statx info {};
    // No flag forbids following links, so a symbolic link is judged by its target. A missing
    // folder is logged as information only, other failures as errors.
    if (statx(AT_FDCWD, folder.c_str(), 0, STATX_BTIME | STATX_TYPE, &info) != 0) {
        if (errno != ENOENT) Engine::Log::Error(message + ": " + std::strerror(errno));
        else Engine::Log::Info(message);
        return 0;
    }
    bool directory = S_ISDIR(info.stx_mode);
    // A successful call does not prove that a birth time exists: the returned mask has this bit
    // only if the file system supplied one.
    bool recorded = info.stx_mask & STATX_BTIME;
    std::int64_t seconds = info.stx_btime.tv_sec;
#else
    // Only Linux's statx reports a creation time; elsewhere (the browser's file system) none is kept.
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        if (errno != ENOENT) Engine::Log::Error(message + ": " + std::strerror(errno));
        else Engine::Log::Info(message);
        return 0;
    }
    bool directory = S_ISDIR(info.st_mode);
    bool recorded = false;
    std::int64_t seconds = 0;
    if (directory) {
        // Expected here rather than a fault: the install date is simply unknown.
        Engine::Log::Info(message + ": the file system does not record creation times");
        return 0;
    }
#endif
    if (!directory) {
        Engine::Log::Info(message);
        return 0;
    }
    if (!recorded) {
        Engine::Log::Error(message + ": the file system does not record creation times");
        return 0;
    }
    // Fractions of a second are dropped before scaling, so 90.7 seconds becomes 90,000,000.
    std::int64_t value = seconds * 1'000'000;
    Engine::Log::Info(message + "\t" + UtcText(seconds) + " -> " + std::to_string(value));
    return value;
}

std::int64_t InstallTimestamp::Smallest(const std::vector<std::filesystem::path>& folders) {
    std::int64_t smallest = unknown;
    for (const auto& folder : folders) {
        try {
            std::int64_t value = GetDirectoryCreateTimestamp(folder);
            // Zero means no answer and would otherwise win as the minimum. Since the search starts
            // at the maximum value, the first real timestamp replaces it.
            if (value != 0 && value < smallest) smallest = value;
        } catch (const std::exception& e) {
            // What was found so far still stands.
            Engine::Log::Exception(e);
            return smallest;
        }
    }
    return smallest;
}

std::int64_t InstallTimestamp::OfApplication() {
    try {
        std::filesystem::path data = Engine::Application::dataPath();
        std::filesystem::path streaming = Engine::Application::streamingAssetsPath();
        return Smallest({data.parent_path(), streaming.parent_path(), data, streaming});
    } catch (const std::exception& e) {
        Engine::Log::Exception(e);
        return unknown;
    }
}

}  // namespace Norvik::HyperCasual
