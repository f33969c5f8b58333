#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

enum class SystemLanguage {
    Unknown, English, Japanese, Chinese, ChineseSimplified, ChineseTraditional, Korean, French, German,
    Spanish, Italian, Portuguese, Russian,
};

/// Callbacks of one kind of application event. Subscribe returns an id for Unsubscribe.
template <class... Args>
class AppEvent {
public:
    int Subscribe(std::function<void(Args...)> callback) {
        handlers.push_back({++lastId, std::move(callback)});
        return lastId;
    }
    void Unsubscribe(int id) {
        std::erase_if(handlers, [id](const Handler& h) { return h.id == id; });
    }
    void Invoke(Args... args) {
        // Copied so a handler may unsubscribe itself.
        auto current = handlers;
        for (auto& h : current) h.callback(args...);
    }

private:
    struct Handler {
        int id;
        std::function<void(Args...)> callback;
    };
    std::vector<Handler> handlers;
    int lastId = 0;
};

/// Facts about the running application and the machine it runs on, and its life-cycle events.
/// The App fills in what the platform knows; everything here works without an App as well
/// (headless tests), with sensible desktop answers.
class Application {
public:
    /// Frames per second the App paces to; 0 or less runs as fast as the display allows.
    static int targetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);

    /// Whether the machine has a network route out: an interface that is up with a default
    /// route, rechecked at most once a second. `SetInternetReachabilityOverride` pins the answer.
    static NetworkReachability internetReachability();
    static void SetInternetReachabilityOverride(std::optional<NetworkReachability> value);

    /// The folder the game's baked resources are read from (the resource root unless set).
    static std::string dataPath();
    /// The folder for files that must survive restarts (settings store, logs): the storage
    /// layer's DataFolder, which `--data-dir` sets.
    static std::string persistentDataPath();
    /// Files shipped alongside the resources and read as plain files.
    static std::string streamingAssetsPath();
    static void SetDataPath(std::string path);
    static void SetPersistentDataPath(std::string path);

    /// From the user's locale (LC_ALL, LC_MESSAGES, LANG); `SetSystemLanguage` overrides it.
    static SystemLanguage systemLanguage();
    static void SetSystemLanguage(std::optional<SystemLanguage> language);

    /// A developer's build (CMake's Debug build type), fixed when the engine is compiled.
    static bool isDebugBuild();

    static std::string version();
    static std::string productName();
    static void SetVersion(std::string value);
    static void SetProductName(std::string value);

    static bool isFocused();
    static bool isPaused();

    /// Raised with true when the application loses the foreground, false when it is back.
    static AppEvent<bool>& pauseChanged();
    /// Raised with the new focus state.
    static AppEvent<bool>& focusChanged();
    /// The system is short of memory; release what can be loaded again.
    static AppEvent<>& lowMemory();

    /// Platform side: report a change (only real changes reach subscribers).
    static void NotifyPause(bool paused);
    static void NotifyFocus(bool focused);
    static void NotifyLowMemory();

    /// Asks the App to end after the current frame.
    static void Quit();
    static bool quitRequested();
    static void ClearQuitRequest();
};

/// Maps a POSIX locale name ("ja_JP.UTF-8", "zh_TW", "C") to a language.
SystemLanguage LanguageFromLocale(const std::string& locale);

/// The reachability of this machine right now, from /proc/net/route and the interfaces' state.
NetworkReachability DetectNetworkReachability();

}  // namespace Engine
