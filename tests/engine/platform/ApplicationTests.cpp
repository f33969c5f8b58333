/*
 * Checks the process-wide application and display state (language, pause and focus events,
 * reachability, refresh rate) and that the app starts without graphics. The settings are static
 * and outlive a test, so each test that sets an override ends by passing `nullopt`, and the event
 * test removes its subscribers.
 */
#include <gtest/gtest.h>

#include "engine/platform/App.h"
#include "engine/platform/Application.h"
#include "engine/platform/Display.h"

namespace Engine {

TEST(Application, LanguageFollowsTheLocaleName) {
    struct Case {
        const char* locale;
        SystemLanguage language;
    };
    // The region decides the Chinese script: CN is simplified, TW and HK are traditional, and a
    // bare `zh` stays plain Chinese. Encoding and modifier suffixes such as `.UTF-8` and `@euro`
    // do not affect the result, and the `C` locale counts as English.
    for (Case c : {Case{"ja_JP.UTF-8", SystemLanguage::Japanese}, {"zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
                   {"zh_TW", SystemLanguage::ChineseTraditional}, {"zh_HK.UTF-8", SystemLanguage::ChineseTraditional},
                   {"zh", SystemLanguage::Chinese}, {"en_US.UTF-8", SystemLanguage::English}, {"C", SystemLanguage::English},
                   {"de_DE@euro", SystemLanguage::German}, {"xx_YY", SystemLanguage::Unknown}})
        EXPECT_EQ(LanguageFromLocale(c.locale), c.language) << c.locale;
    Application::SetSystemLanguage(SystemLanguage::Japanese);
    EXPECT_EQ(Application::systemLanguage(), SystemLanguage::Japanese);
    Application::SetSystemLanguage(std::nullopt);
}

TEST(Application, PauseAndFocusReachSubscribersOnlyWhenTheyChange) {
    std::vector<bool> pauses, focus;
    int pauseId = Application::pauseChanged().Subscribe([&](bool paused) { pauses.push_back(paused); });
    int focusId = Application::focusChanged().Subscribe([&](bool focused) { focus.push_back(focused); });
    int lowMemory = 0;
    int memoryId = Application::lowMemory().Subscribe([&] { ++lowMemory; });
    Application::NotifyPause(true);
    // A repeat of the current state must not reach the subscriber, so three pause calls give two
    // entries.
    Application::NotifyPause(true);
    Application::NotifyPause(false);
    Application::NotifyFocus(false);
    Application::NotifyFocus(true);
    Application::NotifyLowMemory();
    Application::pauseChanged().Unsubscribe(pauseId);
    Application::focusChanged().Unsubscribe(focusId);
    Application::lowMemory().Unsubscribe(memoryId);
    // Nobody is subscribed by now, so these must add nothing to the lists. Ending on false leaves
    // the application unpaused for later tests.
    Application::NotifyPause(true);
    Application::NotifyPause(false);
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(focus, (std::vector<bool>{false, true}));
    EXPECT_EQ(lowMemory, 1);
}

TEST(Application, ReachabilityOverrideWinsOverTheMachine) {
    Application::SetInternetReachabilityOverride(NetworkReachability::NotReachable);
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
    Application::SetInternetReachabilityOverride(NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
    Application::SetInternetReachabilityOverride(std::nullopt);
    // With the override gone, the answer must match a fresh detection, whatever network the
    // machine has.
    EXPECT_EQ(Application::internetReachability(), DetectNetworkReachability());
}

TEST(Display, RefreshRateIsARatioThatCanBePinned) {
    // Kept as a fraction because 60000 / 1001, about 59.94 Hz, has no exact decimal form.
    EXPECT_DOUBLE_EQ((RefreshRate{60000, 1001}.value()), 60000.0 / 1001.0);
    Display::SetRefreshRateOverride(RefreshRate{120, 1});
    EXPECT_EQ(Display::refreshRateRatio(), (RefreshRate{120, 1}));
    Display::SetRefreshRateOverride(std::nullopt);
    EXPECT_GT(Display::refreshRateRatio().value(), 0.0);
}

TEST(App, NoneModeRunsWithoutGraphics) {
    App app;
    AppSettings settings;
    settings.mode = AppMode::None;
    std::string error;
    ASSERT_TRUE(app.Start(settings, error)) << error;
    // Without graphics there is no surface to draw on, so the drawable size is zero.
    EXPECT_FALSE(app.HasGraphics());
    EXPECT_EQ(app.DrawableSize(), glm::ivec2(0, 0));
}

}  // namespace Engine
