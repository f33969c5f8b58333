#pragma once

// A real hub and ad service in a headless world stepped with quarter-second frames, with the
// mediation SDK's desktop test mode as the only stand-in.

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Routine.h"
#include "engine/platform/Application.h"
#include "engine/platform/Pointer.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "services/AdKeys.h"
#include "services/AdService.h"
#include "services/sdk/DesktopAdSdk.h"
#include "tests/services/ServicesTestSupport.h"

namespace AdTest {

using Norvik::HyperCasual::AdService;
using Norvik::Sdk::DesktopAdSdk;
using Norvik::Sdk::DesktopAdSdkSettings;
using ServicesTest::HubRun;
using ServicesTest::TempFolder;

/// Quarter-second frames: exact in binary, so play-time sums such as 59 s and 60 s are exact.
constexpr float kFrame = 0.25f;

inline DesktopAdSdkSettings QuickSdk() {
    DesktopAdSdkSettings settings;
    settings.initializeDelaySeconds = 0.25f;
    settings.loadDelaySeconds = 0.5f;
    return settings;
}

/// One run of the game's services with the ad service wired into the hub, an emergency button
/// on a service canvas that sorts above the SDK's ads, and the SDK in test mode.
class AdRun {
public:
    explicit AdRun(DesktopAdSdkSettings settings = QuickSdk()) : run(folder.Path()) {
        Engine::Screen::SetSize(1080, 1920);
        Engine::GameObject* canvasObject = run.world.CreateObject("ServiceCanvas");
        auto* canvas = canvasObject->AddComponent<Engine::Canvas>();
        canvas->sortingOrder = settings.canvasSortingOrder + 100;
        Engine::GameObject* buttonObject = run.world.CreateObject("EmergencyNextButton", canvasObject->transform());
        auto* rect = buttonObject->AddComponent<Engine::RectTransform>();
        rect->sizeDelta = {400.0f, 200.0f};
        buttonObject->AddComponent<Engine::Image>();
        button = buttonObject->AddComponent<Engine::Button>();

        Engine::GameObject* adObject = run.world.CreateObject("AdService");
        ads = adObject->AddComponent<AdService>();
        ads->emergencyNextButton = button;
        sdk = std::make_shared<DesktopAdSdk>(settings);
        ads->sdk = sdk;
        run.hub->adService = Engine::Ref<Norvik::HyperCasual::IHubAdService>(ads, ads);
        run.hub->canvas = canvas;
        run.hub->canvasTransform = canvasObject->transform();
    }
    ~AdRun() { Engine::Application::SetInternetReachabilityOverride(std::nullopt); }

    /// Starts the hub and plays until the ad service is ready.
    void Start() {
        run.Start();
        for (int i = 0; i < 100 && !ads->Ready(); ++i) Frame();
        ASSERT_TRUE(ads->Ready());
    }
    void Frame() {
        run.world.Frame(kFrame);
        Engine::PointerInput::Current().BeginFrame();
    }
    void Play(float seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) Frame();
    }
    /// Plays until `done` holds, at most `seconds`.
    bool PlayUntil(const std::function<bool()>& done, float seconds) {
        for (int i = 0, n = static_cast<int>(seconds / kFrame); i < n && !done(); ++i) Frame();
        return done();
    }
    /// Runs a routine of the hub to its end, at most `seconds`.
    bool RunToEnd(Engine::Routine routine, float seconds = 30.0f) {
        Engine::RoutineHandle handle = Engine::StartRoutine(run.hub, std::move(routine));
        return PlayUntil([&] { return !handle.IsRunning(); }, seconds);
    }
    void TapButton() {
        glm::vec2 centre{540.0f, 960.0f};
        Engine::PointerInput::Current().Press(0, centre);
        Frame();
        Engine::PointerInput::Current().Release(0, centre);
        Frame();
    }
    int EventCount(const std::string& name) {
        Play(1.0f);  // the analytics back end sends on later frames
        return static_cast<int>(run.Events(name).size());
    }
    static std::shared_ptr<Norvik::AdKeys> Keys() { return Norvik::AdKeys::Instantiate(); }
    double TotalPlayTime() const { return run.hub->GetSaveData().totalPlayTime; }

    TempFolder folder;
    HubRun run;
    AdService* ads = nullptr;
    Engine::Button* button = nullptr;
    std::shared_ptr<DesktopAdSdk> sdk;
};

}  // namespace AdTest
