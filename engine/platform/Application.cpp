/*
 * Keeps the process-wide facts about the running program in one shared state object, which the
 * static accessors read and the setters and Notify calls change. A pinned reachability, language
 * or data path wins over what is found in the system's network files, the locale variables or the
 * resource root. Pause and focus reports are stored before subscribers are invoked, so a handler
 * that asks for the state sees the new value.
 */
#include "engine/platform/Application.h"

#include "engine/resources/Resources.h"
#include "engine/storage/DataFolder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Engine {

namespace {
namespace fs = std::filesystem;

struct ApplicationState {
    int targetFrameRate = -1;
    std::optional<NetworkReachability> reachabilityOverride;
    NetworkReachability lastReachability = NetworkReachability::NotReachable;
    std::chrono::steady_clock::time_point lastReachabilityCheck{};
    bool reachabilityChecked = false;
    std::string dataPath;
    std::optional<SystemLanguage> language;
    std::string version = "0.1.0";
    std::string productName = "Brakefin";
    bool focused = true;
    bool paused = false;
    bool quit = false;
    AppEvent<bool> pauseChanged;
    AppEvent<bool> focusChanged;
    AppEvent<> lowMemory;
};

// Built on the first call, so static initialisers in other source files can use it without
// depending on initialisation order.
ApplicationState& State() {
    static ApplicationState state;
    return state;
}

// A missing or unreadable operstate file leaves the value empty, which counts as down.
bool InterfaceIsUp(const std::string& name) {
    std::ifstream state("/sys/class/net/" + name + "/operstate");
    std::string value;
    state >> value;
    // "unknown" is what many virtual and point-to-point links report while they carry traffic.
    return value == "up" || value == "unknown";
}

bool IsWireless(const std::string& name) {
    // The error_code overload makes a failed lookup return false instead of throwing.
    std::error_code error;
    return fs::exists("/sys/class/net/" + name + "/wireless", error);
}

bool IsCellular(const std::string& name) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "wwan0" passes, "xwwan0" does not.
    return name.rfind("wwan", 0) == 0 || name.rfind("rmnet", 0) == 0 || name.rfind("ppp", 0) == 0;
}
}  // namespace

int Application::targetFrameRate() { return State().targetFrameRate; }
void Application::SetTargetFrameRate(int framesPerSecond) { State().targetFrameRate = framesPerSecond; }

NetworkReachability Application::internetReachability() {
    ApplicationState& s = State();
    // An override returns before the cache is touched, so clearing it brings back detection under
    // the usual one-second rule.
    if (s.reachabilityOverride) return *s.reachabilityOverride;
    auto now = std::chrono::steady_clock::now();
    // The flag forces detection on the first call, when there is no earlier result to reuse. Later
    // calls repeat the last answer until it is more than a second old, so asking every frame does
    // not reread the system files every frame.
    if (!s.reachabilityChecked || now - s.lastReachabilityCheck > std::chrono::seconds(1)) {
        s.lastReachability = DetectNetworkReachability();
        s.lastReachabilityCheck = now;
        s.reachabilityChecked = true;
    }
    return s.lastReachability;
}

void Application::SetInternetReachabilityOverride(std::optional<NetworkReachability> value) {
    State().reachabilityOverride = value;
}

NetworkReachability DetectNetworkReachability() {
    // Columns: Iface Destination Gateway Flags ...; a default route has destination 00000000.
    std::ifstream routes("/proc/net/route");
    std::string line;
    // Skips the header row. If the file cannot be opened, this read and the loop's reads fail, and
    // the answer stays NotReachable.
    std::getline(routes, line);
    NetworkReachability best = NetworkReachability::NotReachable;
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway;
        unsigned flags = 0;
        // The flags column is hexadecimal, hence std::hex; a row with fewer than four readable
        // fields is skipped.
        if (!(fields >> name >> destination >> gateway >> std::hex >> flags)) continue;
        constexpr unsigned kRouteUp = 0x1;
        if (destination != "00000000" || !(flags & kRouteUp) || name == "lo" || !InterfaceIsUp(name)) continue;
        // A cellular route only fills an empty answer, while any other route overwrites it, so row
        // order does not matter: with wwan0 and eth0 both up, the result is the local area
        // network.
        if (IsCellular(name) && !IsWireless(name)) {
            if (best == NetworkReachability::NotReachable) best = NetworkReachability::ReachableViaCarrierDataNetwork;
        } else {
            best = NetworkReachability::ReachableViaLocalAreaNetwork;
        }
    }
    return best;
}

std::string Application::dataPath() {
    // An empty stored path means unset, so setting an empty string returns to the resource root;
    // streamingAssetsPath follows either choice.
    return State().dataPath.empty() ? Resources::Root().string() : State().dataPath;
}

std::string Application::persistentDataPath() { return DataFolder::Path().string(); }

std::string Application::streamingAssetsPath() { return (fs::path(dataPath()) / "StreamingAssets").string(); }
void Application::SetDataPath(std::string path) { State().dataPath = std::move(path); }
void Application::SetPersistentDataPath(std::string path) { DataFolder::Set(path); }

SystemLanguage LanguageFromLocale(const std::string& locale) {
    // "ja_JP.UTF-8" is first cut to "ja_JP", then split into "ja" and "JP". Where no separator is
    // found, substr takes the whole string.
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    std::string language = name.substr(0, name.find_first_of("_-"));
    // The size check covers names without a region: for "ja", substr would start at 3 in a string
    // of length 2 and throw.
    std::string region = name.size() > language.size() ? name.substr(language.size() + 1) : "";
    if (language == "zh") {
        if (region == "TW" || region == "HK" || region == "MO" || region == "Hant") return SystemLanguage::ChineseTraditional;
        if (region == "CN" || region == "SG" || region == "Hans") return SystemLanguage::ChineseSimplified;
        // A bare "zh" or a region not listed above does not settle the script, so the general
        // value is returned.
        return SystemLanguage::Chinese;
    }
    static const std::pair<const char*, SystemLanguage> table[] = {
        {"en", SystemLanguage::English}, {"ja", SystemLanguage::Japanese}, {"ko", SystemLanguage::Korean},
        {"fr", SystemLanguage::French},  {"de", SystemLanguage::German},   {"es", SystemLanguage::Spanish},
        {"it", SystemLanguage::Italian}, {"pt", SystemLanguage::Portuguese}, {"ru", SystemLanguage::Russian},
    };
    for (const auto& [code, value] : table)
        if (language == code) return value;
    // The POSIX "C" locale is what a plain desktop session without a language reports.
    if (language == "C" || language == "POSIX") return SystemLanguage::English;
    return SystemLanguage::Unknown;
}

SystemLanguage Application::systemLanguage() {
    if (State().language) return *State().language;
    // LC_ALL overrides LC_MESSAGES, which overrides LANG, as POSIX orders them. An empty variable
    // counts as unset; the first non-empty one decides, even if it maps to Unknown.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value) return LanguageFromLocale(value);
    return SystemLanguage::English;
}

void Application::SetSystemLanguage(std::optional<SystemLanguage> language) { State().language = language; }

bool Application::isDebugBuild() {
#ifdef BRAKEFIN_DEBUG_BUILD
    return true;
#else
    return false;
#endif
}

std::string Application::version() { return State().version; }
std::string Application::productName() { return State().productName; }
void Application::SetVersion(std::string value) { State().version = std::move(value); }
void Application::SetProductName(std::string value) { State().productName = std::move(value); }

bool Application::isFocused() { return State().focused; }
bool Application::isPaused() { return State().paused; }
AppEvent<bool>& Application::pauseChanged() { return State().pauseChanged; }
AppEvent<bool>& Application::focusChanged() { return State().focusChanged; }
AppEvent<>& Application::lowMemory() { return State().lowMemory; }

void Application::NotifyPause(bool paused) {
    // Repeated reports of the same state stop here, so subscribers hear only of changes.
    if (State().paused == paused) return;
    State().paused = paused;
    State().pauseChanged.Invoke(paused);
}

void Application::NotifyFocus(bool focused) {
    if (State().focused == focused) return;
    State().focused = focused;
    State().focusChanged.Invoke(focused);
}

void Application::NotifyLowMemory() { State().lowMemory.Invoke(); }

// Only sets a flag, which App::QuitRequested reads; it stays set until ClearQuitRequest.
void Application::Quit() { State().quit = true; }
bool Application::quitRequested() { return State().quit; }
void Application::ClearQuitRequest() { State().quit = false; }

}  // namespace Engine
