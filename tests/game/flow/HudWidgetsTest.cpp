/*
 * Drives the clear banner, the fail message, the level number and the reload button on a bare
 * canvas, one frame at a time. Most tests build a widget from plain rects and assign its
 * references by hand; one loads the shipped templates instead and checks that their text stays
 * readable over different backgrounds. Frame() moves the animations on, so the expected scales and
 * fades follow from the number of frames played. The banner and the fail message hide themselves
 * in their first frame, so a test runs one before calling Show().
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/flow/LevelComplete.h"
#include "game/flow/LevelFailed.h"
#include "game/flow/LevelNumberLabel.h"
#include "game/flow/ReloadButton.h"
#include "tests/engine/ui/UiFixture.h"

namespace Game {
namespace {

using Engine::Test::LogCapture;

class HudFixture : public Engine::Test::UiFixture {
protected:
    HudFixture() { canvas = MakeCanvas(); }
    Engine::Canvas* canvas;
};

TEST_F(HudFixture, ClearBannerPopsInWhileTheBackdropGrowsAndFades) {
    auto* widget = world.CreateObject("LevelComplete", canvas->transform())->AddComponent<Norvik::HyperCasual::LevelComplete>();
    auto* back = MakeRect(widget->transform(), "Back", {0, 0}, {900, 900})->gameObject()->AddComponent<Engine::Image>();
    auto* main = MakeRect(widget->transform(), "Main", {0, 0}, {900, 200})->gameObject()->AddComponent<Engine::Text>();
    widget->back = back;
    widget->main = main;
    Frame();
    EXPECT_FALSE(main->enabled()) << "hidden when it starts";
    EXPECT_FALSE(back->enabled());

    widget->Show();
    EXPECT_TRUE(main->enabled());
    EXPECT_TRUE(back->enabled());
    // Show() must start from zero scale at once, or the text would be seen at full size before the
    // first animated frame.
    EXPECT_EQ(main->transform()->localScale(), glm::vec3(0.0f));
    Frame();
    // The scale closes in on 1 at a rate of 16 per second. One frame of 1/60 s leaves exp(-0.267)
    // = 0.766 of the way to go, so the scale is 0.234.
    EXPECT_NEAR(main->transform()->localScale().x, 1.0f - std::exp(-16.0f / 60.0f), 1e-4f) << "about 23 % after one frame";
    EXPECT_NEAR(main->transform()->localScale().x, 0.234f, 0.001f);
    // Starts at 1 because one frame has already run. After 18 frames the scale is 1 - exp(-16 *
    // 0.3) = 0.992, just over the bound of 0.99.
    for (int i = 1; i < 18; ++i) Frame();  // 0.3 s in all
    EXPECT_GT(main->transform()->localScale().x, 0.99f);
    EXPECT_EQ(main->transform()->localScale().z, main->transform()->localScale().x);
    EXPECT_GT(back->transform()->localScale().x, 1.0f);
    EXPECT_LT(back->transform()->localScale().x, 1.2f);
    // The backdrop fades at 4 per second, so 0.3 s leaves an alpha of exp(-1.2), about 0.30.
    EXPECT_NEAR(back->color.a, std::exp(-4.0f * 0.3f), 1e-3f);

    widget->Hide();
    EXPECT_FALSE(main->enabled());
    EXPECT_FALSE(back->enabled());

    // Without animation the banner stands at full size at once and the backdrop stays off. Its
    // alpha must also return to 1 from the 0.30 left by the fade above.
    widget->SetEnableAnimation(false);
    widget->Show();
    EXPECT_FALSE(back->enabled());
    EXPECT_EQ(main->transform()->localScale(), glm::vec3(1.0f));
    EXPECT_EQ(back->color.a, 1.0f);
}

/// What can lie behind a result screen: its own white backdrop at full strength, the sky, the
/// light ground, a dark wall.
constexpr Engine::Color kBehind[] = {Engine::Color::White(), {0.52f, 0.68f, 0.86f, 1.0f}, {0.74f, 0.85f, 0.64f, 1.0f},
                                     Engine::Color::Black()};

/// The lowest contrast of `text` on `plate` over each colour that may lie behind.
float WorstContrast(const Engine::Graphic& text, const Engine::Graphic& plate) {
    // 21 is the highest contrast ratio there can be, black on white, so the first colour measured
    // can only lower it or match it.
    float worst = 21.0f;
    for (const Engine::Color& behind : kBehind)
        worst = std::min(worst, Engine::ContrastRatio(text.color, Engine::AlphaOver(plate.color, behind)));
    return worst;
}

// Tests two opposite corners, which is enough for upright rectangles. The world rects are
// compared, so the scale that the pop-in has reached counts too.
bool Covers(const Engine::Graphic& plate, const Engine::Graphic& text) {
    const Engine::Rect outer = plate.GetComponent<Engine::RectTransform>()->WorldRect();
    const Engine::Rect inner = text.GetComponent<Engine::RectTransform>()->WorldRect();
    return outer.Contains(inner.min()) && outer.Contains(inner.max());
}

TEST_F(HudFixture, ShippedResultScreensReadOverAnyBackground) {
    // The root has to point at the shipped resources before the templates below are loaded.
    Engine::Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
    auto* complete = Engine::Instantiate(Engine::Resources::Load<Engine::Template>("Templates/UI/LevelComplete"), canvas->transform())
                         ->GetComponent<Norvik::HyperCasual::LevelComplete>();
    auto* failed = Engine::Instantiate(Engine::Resources::Load<Engine::Template>("Templates/UI/LevelFailed"), canvas->transform())
                       ->GetComponent<LevelFailed>();
    ASSERT_TRUE(complete && complete->panel && complete->main);
    ASSERT_TRUE(failed && failed->panel && failed->messageText && failed->reasonText);
    Frame();
    EXPECT_FALSE(complete->panel->enabled()) << "hidden with the banner";
    EXPECT_FALSE(failed->panel->enabled());
    EXPECT_FALSE(failed->reasonText->enabled());

    complete->Show();
    failed->Show();
    // Lets the pop-in run for 30 frames, so that the sizes are compared near their final scale.
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_TRUE(complete->panel->enabled());
    // The plate has to grow in step with its text, or the text would stick out of it during the
    // pop-in.
    EXPECT_NEAR(complete->panel->transform()->localScale().x, complete->main->transform()->localScale().x, 1e-6f);
    EXPECT_TRUE(failed->panel->enabled());
    EXPECT_TRUE(failed->reasonText->enabled());
    EXPECT_EQ(failed->reasonText->text, "A cannonball hit you!");
    EXPECT_NEAR(failed->reasonText->transform()->localScale().x, failed->messageText->transform()->localScale().x, 1e-6f);

    struct Case { const char* name; const Engine::Graphic* text; const Engine::Graphic* plate; };
    for (Case c : {Case{"clear banner", complete->main.get(), complete->panel.get()},
                   {"fail message", failed->messageText.get(), failed->panel.get()},
                   {"fail reason", failed->reasonText.get(), failed->panel.get()}}) {
        // 4.5 to 1 is the usual minimum contrast for body text, and it must hold over the worst of
        // the backgrounds.
        EXPECT_GE(WorstContrast(*c.text, *c.plate), 4.5f) << c.name;
        EXPECT_TRUE(Covers(*c.plate, *c.text)) << c.name << " lies on its plate";
    }
    // Without the plate, the white banner on its own white backdrop is what the player used to get.
    EXPECT_LT(Engine::ContrastRatio(complete->main->color, Engine::Color::White()), 1.01f);

    complete->Hide();
    failed->Hide();
    EXPECT_FALSE(complete->panel->enabled());
    EXPECT_FALSE(failed->panel->enabled());
    EXPECT_FALSE(failed->reasonText->enabled());
}

TEST_F(HudFixture, FailMessageIsPickedFromTheListAndScalesIn) {
    auto* widget = world.CreateObject("LevelFailed", canvas->transform())->AddComponent<LevelFailed>();
    auto* text = MakeRect(widget->transform(), "Message", {0, 0}, {900, 200})->gameObject()->AddComponent<Engine::Text>();
    widget->messageText = text;
    Frame();
    EXPECT_FALSE(text->enabled());

    widget->Show();
    EXPECT_TRUE(text->enabled());
    // Which message is picked is left open, so the test only asks that it comes from the list.
    EXPECT_NE(std::find(widget->messages.begin(), widget->messages.end(), text->text), widget->messages.end());
    EXPECT_EQ(text->transform()->localScale().x, 0.0f);
    Frame();
    EXPECT_NEAR(text->transform()->localScale().x, 1.0f - std::exp(-16.0f / 60.0f), 1e-4f);

    // With no messages to pick from, Show() must leave the text as it is instead of indexing into
    // an empty list.
    widget->messages.clear();
    text->text = "kept";
    widget->Show();
    EXPECT_EQ(text->text, "kept");
    widget->Hide();
    EXPECT_FALSE(text->enabled());

    widget->messageText.reset();
    widget->Show();  // nothing to show; must not fail
}

TEST_F(HudFixture, LevelNumberCountsFromOneAndWritesOnlyOnChange) {
    auto* object = MakeRect(canvas->transform(), "Label", {0, 0}, {600, 120})->gameObject();
    auto* text = object->AddComponent<Engine::Text>();
    auto* label = object->AddComponent<LevelNumberLabel>();
    // A non-zero argument keeps the label's object active; the next test passes 0, which switches
    // it off.
    label->ManualStart(1);
    EXPECT_TRUE(object->activeSelf());
    label->SetLevelIndex(0);
    EXPECT_EQ(text->text, "Level 1");
    // Overwriting the text by hand makes a repeated write visible: a label that wrote again would
    // restore "Level 1".
    text->text = "changed elsewhere";
    label->SetLevelIndex(0);
    EXPECT_EQ(text->text, "changed elsewhere") << "the same number is not written again";
    label->SetLevelIndex(20);
    EXPECT_EQ(text->text, "Level 21") << "cumulative past a 20-level table";
    EXPECT_EQ(label->LastShownNumber(), 21);
}

TEST_F(HudFixture, HiddenLevelNumberIsNeverWritten) {
    auto* object = MakeRect(canvas->transform(), "Label", {0, 0}, {600, 120})->gameObject();
    auto* text = object->AddComponent<Engine::Text>();
    auto* label = object->AddComponent<LevelNumberLabel>();
    label->ManualStart(0);
    EXPECT_FALSE(object->activeSelf());
    label->SetLevelIndex(4);
    EXPECT_EQ(text->text, "");
    // Index 4 would have shown number 5. The label still reports -1, its value while nothing has
    // been shown.
    EXPECT_EQ(label->LastShownNumber(), -1);
}

// Stands in for the level driver and counts the requests. It is a component so that it can sit on
// a game object, where the button finds it through the interface.
class ReloadRecorder : public Engine::Component, public ILevelReloadRequester {
public:
    void RequestReload() override { ++requests; }
    int requests = 0;
};

TEST_F(HudFixture, ReloadButtonAsksTheDriverOrWarnsWhenUnassigned) {
    auto* object = MakeRect(canvas->transform(), "Reload", {0, 0}, {200, 200})->gameObject();
    object->AddComponent<Engine::Image>();
    auto* button = object->AddComponent<ReloadButton>();
    {
        // The button has no driver yet, so the tap must give exactly one warning. The block ends
        // the capture before the driver is assigned.
        LogCapture warnings(Engine::LogType::Warning);
        Tap({540, 960});
        ASSERT_EQ(warnings.messages.size(), 1u);
        EXPECT_EQ(warnings.messages[0], "[ReloadButton] Main が未アサインです。");
    }
    auto* driver = world.CreateObject("Main")->AddComponent<ReloadRecorder>();
    button->main = driver->gameObject();
    Tap({540, 960});
    EXPECT_EQ(driver->requests, 1);
    // The button is 200 high and sits at the canvas centre, which the taps at 960 hit. This one
    // lands 540 away, well past its half height of 100.
    Tap({540, 1500});
    EXPECT_EQ(driver->requests, 1) << "a tap beside the button does not reload";
}

}  // namespace
}  // namespace Game
