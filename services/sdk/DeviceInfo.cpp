/*
 * Reads facts about the machine from environment variables, /proc, /sys, /etc, uname, statvfs and
 * SDL. One static factory slot decides which implementation callers receive, and without a factory
 * each request creates a new desktop object. That object keeps no state, so a value is read again
 * on every call. The executable path, uname and statvfs throw `PlatformException` when they fail,
 * while the locale, firmware, display and time zone queries fall back to an empty or default
 * value.
 */
#include "services/sdk/DeviceInfo.h"

#if !defined(__EMSCRIPTEN__)
#include <SDL.h>
#endif
#include <sys/statvfs.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "services/sdk/InstallReferrerClient.h"

namespace Norvik::Sdk {

namespace {

// The slot is a function-local static, built on first use, so a factory can be set even during
// another file's static initialisation.
DeviceInfo::Factory& CurrentFactory() {
    static DeviceInfo::Factory factory;
    return factory;
}

// The tail is cut first. Text made only of blanks has no last character to keep, so it is erased
// whole and the second search then returns the empty string. "  ACME \n" becomes "ACME".
std::string Trimmed(std::string text) {
    auto end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    auto begin = text.find_first_not_of(" \t");
    return begin == std::string::npos ? std::string() : text.substr(begin);
}

/// The first line of a small system file, "" when it cannot be read.
std::string FirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    return Trimmed(line);
}

/// The locale name the C library would use for messages ("ja_JP.UTF-8"), "" when unset.
std::string LocaleName() {
    // The order is the C library's precedence, first match wins. A variable set to "" counts as
    // unset and the search moves on.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value) return value;
    return {};
}

/// Splits "language_COUNTRY.codeset@modifier"; the C and POSIX locales name no language.
void SplitLocale(const std::string& name, std::string& language, std::string& country) {
    language.clear();
    country.clear();
    // `rfind` at position 0 is a prefix test, so "C.UTF-8" is caught here as well.
    if (name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0) return;
    // "ja_JP.UTF-8" is cut to "ja_JP", then split into "ja" and "JP". "de" has no underscore, so
    // all of it is the language and the country stays empty.
    std::string base = name.substr(0, name.find_first_of(".@"));
    auto underscore = base.find('_');
    language = base.substr(0, underscore);
    if (underscore != std::string::npos) country = base.substr(underscore + 1);
}

}  // namespace

std::shared_ptr<IDeviceInfo> DeviceInfo::Get() {
    // An empty `std::function` tests false, which is how a cleared slot leads to the desktop
    // object.
    if (const Factory& factory = CurrentFactory()) return factory();
    return std::make_shared<DesktopDeviceInfo>();
}

void DeviceInfo::SetFactory(Factory factory) { CurrentFactory() = std::move(factory); }

std::optional<std::string> DesktopDeviceInfo::AdvertisingId() { return std::nullopt; }

std::string DesktopDeviceInfo::PackageName() {
    std::error_code error;
    // The link names the running executable whatever the working directory is. The `error_code`
    // overload keeps a failure from surfacing as `filesystem_error`, so callers have one exception
    // type to catch.
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw PlatformException("cannot read the executable's path: " + error.message());
    return executable.filename().string();
}

std::string DesktopDeviceInfo::AppVersion() { return Engine::Application::version(); }

std::string DesktopDeviceInfo::OsVersion() {
    utsname name{};
    if (uname(&name) != 0) throw PlatformException("uname failed");
    return std::string(name.sysname) + " " + name.release;
}

std::string DesktopDeviceInfo::Manufacturer() { return FirstLine("/sys/class/dmi/id/sys_vendor"); }

std::string DesktopDeviceInfo::Model() { return FirstLine("/sys/class/dmi/id/product_name"); }

std::string DesktopDeviceInfo::LocaleLanguage() {
    std::string language, country;
    SplitLocale(LocaleName(), language, country);
    return language;
}

std::string DesktopDeviceInfo::LocaleCountry() {
    std::string language, country;
    SplitLocale(LocaleName(), language, country);
    return country;
}

// A desktop has no telephony service, hence no network operator.
std::string DesktopDeviceInfo::NetworkOperatorName() { return {}; }

DisplayMetrics DesktopDeviceInfo::DefaultDisplayMetrics() {
    // The engine's figures are the fallback. 240 dpi gives a density of 240 / 160 = 1.5.
    DisplayMetrics metrics{Engine::Screen::width(), Engine::Screen::height(), Engine::Screen::dpi() / 160.0f};
#if !defined(__EMSCRIPTEN__)  // in the browser the screen's own size and density are the display's
    // SDL answers display queries only once its video subsystem is up. Size and density are
    // replaced independently, so if one query fails the other's result still counts.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            metrics.widthPixels = mode.w;
            metrics.heightPixels = mode.h;
        }
        float dpi = 0.0f;
        if (SDL_GetDisplayDPI(0, &dpi, nullptr, nullptr) == 0 && dpi > 0.0f) metrics.density = dpi / 160.0f;
    }
#endif
    return metrics;
}

int DesktopDeviceInfo::AvailableProcessors() {
    // The standard lets this return 0 when the count is unknown. Callers get at least 1 and may
    // divide by it.
    unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(count);
}

std::filesystem::path DesktopDeviceInfo::StorageFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::filesystem::path(home) : std::filesystem::path("/");
}

StorageStats DesktopDeviceInfo::ExternalStorage() {
    struct statvfs stats {};
    std::filesystem::path folder = StorageFolder();
    if (statvfs(folder.c_str(), &stats) != 0) throw PlatformException("statvfs failed for " + folder.string());
    // `f_blocks` and `f_bavail` are counted in units of `f_frsize`, so that field and not
    // `f_bsize` has to be the block size. With 4096 and 1000 available blocks, 4096000 bytes are
    // free to an unprivileged user.
    return {static_cast<std::int64_t>(stats.f_frsize), static_cast<std::int64_t>(stats.f_blocks),
            static_cast<std::int64_t>(stats.f_bavail)};
}

std::string DesktopDeviceInfo::TimeZoneId() {
    // POSIX allows a leading colon in TZ, so ":Europe/Paris" yields "Europe/Paris".
    if (const char* tz = std::getenv("TZ"); tz && *tz) return *tz == ':' ? std::string(tz + 1) : std::string(tz);
    if (std::string zone = FirstLine("/etc/timezone"); !zone.empty()) return zone;
    std::error_code error;
    std::string target = std::filesystem::read_symlink("/etc/localtime", error).string();
    // The 9 is the length of "zoneinfo/": "/usr/share/zoneinfo/Asia/Tokyo" yields "Asia/Tokyo". If
    // /etc/localtime is a plain file or absent, `error` is set and the answer is UTC.
    if (auto at = target.find("zoneinfo/"); !error && at != std::string::npos) return target.substr(at + 9);
    return "UTC";
}

}  // namespace Norvik::Sdk
