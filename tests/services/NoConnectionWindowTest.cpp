// The no-connection window from its shipped template, ticked by a real hub, and the pause it
// puts before an interstitial while the device is offline.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/Routine.h"
#include "engine/platform/Application.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "services/NoConnectionWindow.h"
#include "tests/services/ServicesTestSupport.h"

namespace {

using Engine::NetworkReachability;
using Engine::SystemLanguage;
using Norvik::NoConnectionWindow;

// A quarter second is exact in binary, so whole seconds divide into whole frame counts: 3.0f gives
// 12 frames.
constexpr float kFrame = 0.25f;

class NoConnectionRun {
public:
    // The resource root and the canvas transform are in place before the hub starts. Each run
    // begins online, whatever network the host machine has.
    NoConnectionRun() : run(folder.Path()) {
        Engine::Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
        canvasObject = run.world.CreateObject("ServiceCanvas");
        run.hub->canvasTransform = canvasObject->transform();
        run.Start();
        Offline(false);
    }
    ~NoConnectionRun() {
        // Both overrides are static engine state that outlives this object, so they are cleared
        // here or the next test would inherit them.
        Engine::Application::SetInternetReachabilityOverride(std::nullopt);
        Engine::Application::SetSystemLanguage(std::nullopt);
    }
    void Offline(bool offline) {
        Engine::Application::SetInternetReachabilityOverride(
            offline ? NetworkReachability::NotReachable : NetworkReachability::ReachableViaLocalAreaNetwork);
    }
    void Play(float seconds) {
        // The cast truncates, so a remainder shorter than one frame is not played.
        for (int i = 0, n = static_cast<int>(seconds / kFrame); i < n; ++i) run.world.Frame(kFrame);
    }
    NoConnectionWindow* Window() { return canvasObject->GetComponentInChildren<NoConnectionWindow>(true); }

    // folder is declared before run because run is built from its path. Destruction goes in
    // reverse, so the run ends before the folder is deleted.
    ServicesTest::TempFolder folder;
    ServicesTest::HubRun run;
    Engine::GameObject* canvasObject = nullptr;
};

TEST(NoConnectionWindow, MessageFollowsTheSystemLanguage) {
    struct Case {
        SystemLanguage language;
        std::string message;
    };
    const std::string english = "Can't load data\nCheck your connection";
    // Plain Chinese and Simplified share one text, while Traditional falls back to English just as
    // Korean does.
    for (const Case& c : {Case{SystemLanguage::Japanese, "データを読み込めません\n接続を確認してください"},
                          Case{SystemLanguage::Chinese, "读取数据失败\n请检查您的网络连接状态"},
                          Case{SystemLanguage::ChineseSimplified, "读取数据失败\n请检查您的网络连接状态"},
                          Case{SystemLanguage::ChineseTraditional, english},
                          Case{SystemLanguage::English, english}, Case{SystemLanguage::Korean, english}}) {
        NoConnectionRun nc;
        // The language is set before both the init and Show, so the result does not depend on
        // which of them picks the text.
        Engine::Application::SetSystemLanguage(c.language);
        nc.run.hub->InitNoConnectionWindow(0);
        NoConnectionWindow* window = nc.Window();
        ASSERT_NE(window, nullptr);
        window->Show();
        EXPECT_EQ(window->text->text, c.message) << "language " << static_cast<int>(c.language);
    }
}

TEST(NoConnectionWindow, ShowsOnlyAfterTheToleranceOfflineAndFadesAwayWhenTheConnectionReturns) {
    NoConnectionRun nc;
    nc.run.hub->InitNoConnectionWindow(3);
    NoConnectionWindow* window = nc.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->Visible()) << "hidden after start";
    EXPECT_FALSE(window->blackScreen->enabled());

    EXPECT_FALSE(window->TryShow()) << "online";
    nc.Offline(true);
    nc.Play(3.0f);
    EXPECT_FALSE(window->TryShow()) << "3 s offline is not more than the tolerance";
    // The comparison is strict: 12 frames make exactly 3 s and are refused, and four more bring
    // the offline time to 4 s, which passes.
    nc.Play(1.0f);
    ASSERT_TRUE(window->TryShow());
    nc.Play(1.0f);
    EXPECT_TRUE(window->Visible());
    EXPECT_NEAR(window->AnimCurrent(), 1.0f, 0.01f);
    // One second is enough for the opening animation to settle at 1, with the black screen half
    // opaque and the frame at three quarters scale.
    EXPECT_NEAR(window->blackScreen->color.a, 0.5f, 0.01f);
    EXPECT_NEAR(window->frameTransform->localScale().x, 0.75f, 0.01f);
    EXPECT_TRUE(nc.run.hub->canvas == nullptr || nc.run.hub->canvas->enabled());

    nc.Offline(false);
    nc.Play(3.0f);
    EXPECT_FALSE(window->Visible());
    EXPECT_FALSE(window->blackScreen->enabled());
}

TEST(NoConnectionWindow, InterstitialAttemptWaitsWhileTheWindowIsUp) {
    NoConnectionRun nc;
    nc.run.hub->InitNoConnectionWindow(1);
    nc.Offline(true);
    // Three seconds offline exceed the tolerance of 1 before the attempt starts, so the window can
    // come up for it.
    nc.Play(3.0f);
    Engine::RoutineHandle attempt =
        Engine::StartRoutine(nc.run.hub, nc.run.hub->CoTryShowInterstitial(60.0f));
    nc.Play(5.0f);
    EXPECT_TRUE(attempt.IsRunning()) << "offline: the window holds the attempt";
    EXPECT_TRUE(nc.Window()->Visible());
    nc.Offline(false);
    // These 3 s cover both the fade-out and the end of the attempt, which finishes without having
    // shown an interstitial.
    nc.Play(3.0f);
    EXPECT_FALSE(attempt.IsRunning());
    EXPECT_FALSE(nc.run.hub->LastInterstitialShown());
}

}  // namespace
