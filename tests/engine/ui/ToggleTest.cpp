/*
 * These tests drive a toggle, and once a button beside it, with simulated taps through the
 * fixture's pointer and world frames, then check the value, the checkmark image and what the
 * listeners recorded. The fixture builds the widget and logs each value-change callback in
 * `changes`, so a test can tell a silent change from a notified one. The toggle starts switched
 * on, which is why the first tap is expected to report false. The last test also installs a click
 * hook shared by all widgets and has to remove it again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"
#include "tests/engine/ui/UiFixture.h"

namespace Engine::Test {
namespace {

// The toggle covers x 440 to 640 and y 910 to 1010 on the 1080 x 1920 screen, so a tap at (540,
// 960) lands in its middle.
class ToggleFixture : public UiFixture {
protected:
    ToggleFixture() {
        Canvas* canvas = MakeCanvas();
        RectTransform* rect = MakeRect(canvas->transform(), "Toggle", {0, 0}, {200, 100});
        rect->gameObject()->AddComponent<Image>();
        RectTransform* mark = MakeRect(rect->transform(), "Checkmark", {0, 0}, {50, 50});
        checkmark = mark->gameObject()->AddComponent<Image>();
        // The checkmark lies over the middle of the toggle. With raycasts off it cannot take the
        // tap, which goes to the background image on the toggle's own object.
        checkmark->raycastTarget = false;
        toggle = rect->gameObject()->AddComponent<Toggle>();
        toggle->graphic = checkmark;
        toggle->onValueChanged.AddListener([this](bool on) { changes.push_back(on); });
    }
    Toggle* toggle;
    Image* checkmark;
    std::vector<bool> changes;
};

TEST_F(ToggleFixture, SetIsOnWithoutNotifyChangesTheValueButRunsNoListener) {
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(toggle->isOn);
    EXPECT_FALSE(checkmark->enabled());
    EXPECT_TRUE(changes.empty());

    // The silent call already left the value at false, so this one has nothing to change and must
    // stay quiet.
    toggle->SetIsOn(false);
    EXPECT_TRUE(changes.empty()) << "setting the same value is no change";
    toggle->SetIsOn(true);
    EXPECT_EQ(changes, std::vector<bool>{true});
    EXPECT_TRUE(checkmark->enabled());
}

TEST_F(ToggleFixture, ClickFlipsAndNotifies) {
    Tap({540, 960});
    EXPECT_FALSE(toggle->isOn);
    Tap({540, 960});
    EXPECT_TRUE(toggle->isOn);
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));

    // The value is true here, so a tap that still got through would flip it to false.
    toggle->interactable = false;
    Tap({540, 960});
    EXPECT_TRUE(toggle->isOn);
}

TEST_F(ToggleFixture, EveryActedOnClickOfAButtonOrToggleReachesTheClickFeedbackFirst) {
    // The offset of 400 from the canvas centre puts the button at y 960 + 400 = 1360, clear of the
    // toggle.
    RectTransform* rect = MakeRect(toggle->transform()->parent(), "Button", {0, 400}, {200, 100});
    rect->gameObject()->AddComponent<Image>();
    auto* button = rect->gameObject()->AddComponent<Button>();
    std::vector<std::string> order;
    button->onClick.AddListener([&] { order.push_back("button handler"); });
    toggle->onValueChanged.AddListener([&](bool) { order.push_back("toggle handler"); });
    // The hook is static and its lambda refers to the local `order`, so it must be cleared before
    // this test returns.
    Selectable::SetClickFeedback([&](Selectable& widget) { order.push_back("feedback " + widget.gameObject()->name); });

    Tap({540, 960});
    Tap({540, 1360});
    button->interactable = false;
    Tap({540, 1360});
    Tap({100, 100});  // nothing there
    Selectable::SetClickFeedback({});
    // With the hook gone the toggle still works, which adds the lone last "toggle handler" entry.
    // The disabled button and the empty spot add nothing.
    Tap({540, 960});
    EXPECT_EQ(order, (std::vector<std::string>{"feedback Toggle", "toggle handler", "feedback Button", "button handler",
                                               "toggle handler"}));
}

}  // namespace
}  // namespace Engine::Test
