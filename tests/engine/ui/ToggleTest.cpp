#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"
#include "tests/engine/ui/UiFixture.h"

namespace Engine::Test {
namespace {

class ToggleFixture : public UiFixture {
protected:
    ToggleFixture() {
        Canvas* canvas = MakeCanvas();
        RectTransform* rect = MakeRect(canvas->transform(), "Toggle", {0, 0}, {200, 100});
        rect->gameObject()->AddComponent<Image>();
        RectTransform* mark = MakeRect(rect->transform(), "Checkmark", {0, 0}, {50, 50});
        checkmark = mark->gameObject()->AddComponent<Image>();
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

    toggle->interactable = false;
    Tap({540, 960});
    EXPECT_TRUE(toggle->isOn);
}

}  // namespace
}  // namespace Engine::Test
