/*
 * Writes a plain-text log into the data folder, between an opening and a closing banner. The open
 * stream is the shared state: without it, writing and closing do nothing, so a successful open
 * must come first. Opening again ends the earlier log before the new one starts.
 */
#include "game/ragdoll/WalkerFkPidLog.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <vector>

#include "engine/storage/DataFolder.h"

namespace PIDRagdoll {

namespace {

// Either slash is refused whatever the platform, and so is an embedded null, which would cut the
// name short in a C string.
bool IsBareFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

bool WalkerFkPidLog::Open(const std::string& fileName, std::string& error) {
    Close();
    if (!IsBareFileName(fileName)) {
        error = "'" + fileName + "' is not a plain file name";
        return false;
    }
    path = Engine::DataFolder::Path() / fileName;
    file.open(path, std::ios::out | std::ios::trunc);
    if (!file.is_open()) {
        error = "cannot create " + path.string();
        return false;
    }
    WriteLine("=== WalkerFkPid Log (started at " + LocalTimeText() + ") ===");
    return true;
}

void WalkerFkPidLog::WriteLine(const std::string& text) {
    if (!file.is_open()) return;
    file << text << '\n';
    file.flush();
}

void WalkerFkPidLog::Close() {
    if (!file.is_open()) return;
    WriteLine("=== End (" + LocalTimeText() + ") ===");
    file.close();
}

std::string WalkerFkPidLog::LocalTimeText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

std::string WalkerFkPidLog::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up its argument list, so it gets a copy and `args` stays fresh for the second
    // pass.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (length > 0) {
        // The length leaves out the terminator: "(1.0, 2.0, 3.0)" measures 15 and needs 16 bytes.
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        out.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(args);
    return out;
}

std::string WalkerFkPidLog::Vector(const glm::vec3& v, int decimals) {
    return Format("(%.*f, %.*f, %.*f)", decimals, static_cast<double>(v.x), decimals, static_cast<double>(v.y), decimals,
                  static_cast<double>(v.z));
}

}  // namespace PIDRagdoll
