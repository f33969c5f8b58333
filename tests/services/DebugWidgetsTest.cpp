/*
 * Drives small debug widgets with simulated taps on the service canvas and checks the flags,
 * colours and positions they report. Each test builds a WidgetRun and puts one widget at the
 * screen centre with MakeWidget. The images and sprites a widget shows are then assigned by hand,
 * ahead of ManualStart where the widget has one, because that call already paints the first state.
 */
#include <gtest/gtest.h>

#include "DebugToolsTestSupport.h"
#include "engine/render/Texture.h"
#include "services/DownButton.h"
#include "services/ToggleButton.h"
#include "services/VibrationToggleButton.h"

namespace ServicesTest {
namespace {

using namespace Norvik::HyperCasual;

/// A widget object on the (always enabled) service canvas at the centre of the screen.
template <class T>
T* MakeWidget(DebugToolsRun& tools, const char* name) {
    // The keeper acts only once a frame runs, so the canvas is switched on here for the time
    // before that.
    tools.canvas->SetEnabled(true);
    Engine::GameObject* object = tools.run.world.CreateObject(name, tools.canvas->transform());
    object->AddComponent<Engine::RectTransform>()->sizeDelta = {200.0f, 100.0f};
    object->AddComponent<Engine::Image>();
    return object->AddComponent<T>();
}

/// Keeps the service canvas enabled (the hub disables it when none of its own views shows).
struct CanvasKeeper final : Engine::Component {
    // Borrowed from the run and set right after the component is added; Update uses it unchecked,
    // so it must be set before the first frame.
    Engine::Canvas* canvas = nullptr;
    void Update() override { canvas->SetEnabled(true); }
};

struct WidgetRun {
    // Members are built before this body runs, so tools is ready here although it is declared
    // last.
    WidgetRun() { tools.run.world.CreateObject("Keeper")->AddComponent<CanvasKeeper>()->canvas = tools.canvas; }
    glm::vec2 Centre() const { return {DebugToolsRun::width / 2.0f, DebugToolsRun::height / 2.0f}; }
    DebugToolsRun tools;
};

TEST(DownButton, PopClickedIsTrueOncePerPress) {
    WidgetRun run;
    auto* button = MakeWidget<DownButton>(run.tools, "Down");
    run.tools.Tap(run.Centre(), 5);
    // Reading the flag also clears it, which is why the second call must answer false.
    EXPECT_TRUE(button->PopClicked());
    EXPECT_FALSE(button->PopClicked());
    run.tools.Tap(run.Centre());
    run.tools.Tap(run.Centre());
    EXPECT_TRUE(button->PopClicked()) << "presses are not counted, only flagged";
    EXPECT_FALSE(button->PopClicked());
}

TEST(DownButton, NotInteractableIgnoresPressesAndIsGreyed) {
    WidgetRun run;
    auto* button = MakeWidget<DownButton>(run.tools, "Down");
    // The graphic has to be known before SetInteractable, which tints it.
    button->graphic = button->GetComponent<Engine::Image>();
    button->SetInteractable(false);
    EXPECT_FALSE(button->Interactable());
    // The colour channels are halved while alpha stays at 1, so the button turns dark but not
    // see-through.
    EXPECT_EQ(button->graphic->color, (Engine::Color{0.5f, 0.5f, 0.5f, 1.0f}));
    run.tools.Tap(run.Centre());
    EXPECT_FALSE(button->PopClicked());
    button->SetInteractable(true);
    EXPECT_EQ(button->graphic->color, Engine::Color::White());
    button->Hide();
    EXPECT_FALSE(button->Visible());
    button->Show();
    EXPECT_TRUE(button->Visible());
}

TEST(ToggleButton, KnobSlidesAndBaseFadesWithThePress) {
    WidgetRun run;
    auto* toggle = MakeWidget<ToggleButton>(run.tools, "Toggle");
    toggle->baseImage = toggle->GetComponent<Engine::Image>();
    Engine::GameObject* knob = run.tools.run.world.CreateObject("Knob", toggle->transform());
    auto* knobRect = knob->AddComponent<Engine::RectTransform>();
    // A y other than zero shows that the slide changes x alone.
    knobRect->anchoredPosition = {0.0f, 7.0f};
    toggle->innerImage = knob->AddComponent<Engine::Image>();
    // The knob lies on the toggle as its child; without this it could take the tap meant for the
    // base.
    toggle->innerImage->raycastTarget = false;

    toggle->ManualStart(false);
    EXPECT_EQ(toggle->baseImage->color, toggle->offBaseColor);
    run.tools.Tap(run.Centre());
    EXPECT_TRUE(toggle->IsOn());
    // With 0.125 s being half the duration the position is 0.5, and the knob's x is 0.5 × 64 = 32.
    // The result is exact, so the frames spent in Tap did not move the knob: only ManualUpdate
    // does.
    toggle->ManualUpdate(0.125f);  // half of moveDuration
    EXPECT_FLOAT_EQ(toggle->NormalizedPosition(), 0.5f);
    EXPECT_EQ(knobRect->anchoredPosition, glm::vec2(32.0f, 7.0f));
    EXPECT_EQ(toggle->baseImage->color, (Engine::Color{0.25f, 0.75f, 0.25f, 1.0f}));
    // Far more time than the slide has left, so the position must stop at 1 and not run past it.
    toggle->ManualUpdate(1.0f);
    EXPECT_FLOAT_EQ(toggle->NormalizedPosition(), 1.0f);
    EXPECT_EQ(knobRect->anchoredPosition, glm::vec2(64.0f, 7.0f));

    toggle->ManualStart(false);
    EXPECT_EQ(knobRect->anchoredPosition, glm::vec2(0.0f, 7.0f)) << "a start puts the knob at its end at once";
    toggle->Hide();
    EXPECT_FALSE(toggle->Visible());
}

TEST(VibrationToggleButton, ClickFlipsAndSwapsTheIcon) {
    WidgetRun run;
    auto* widget = MakeWidget<VibrationToggleButton>(run.tools, "Vibration");
    widget->button = widget->gameObject()->AddComponent<Engine::Button>();
    widget->icon = widget->GetComponent<Engine::Image>();
    widget->onSprite = std::make_shared<Engine::Texture2D>();
    widget->offSprite = std::make_shared<Engine::Texture2D>();

    // The first argument says whether there is a vibrator, the second is the starting state.
    widget->ManualStart(true, true);
    EXPECT_EQ(widget->icon->sprite, widget->onSprite);
    run.tools.Tap(run.Centre());
    EXPECT_TRUE(widget->Clicked());
    EXPECT_FALSE(widget->IsOn());
    EXPECT_EQ(widget->icon->sprite, widget->offSprite);
    widget->ResetClicked();
    EXPECT_FALSE(widget->Clicked());
}

TEST(VibrationToggleButton, HiddenWithoutAVibrator) {
    WidgetRun run;
    auto* widget = MakeWidget<VibrationToggleButton>(run.tools, "Vibration");
    widget->button = widget->gameObject()->AddComponent<Engine::Button>();
    // Icon and sprites are left unset here, so this path must work without them.
    widget->ManualStart(false, true);
    EXPECT_FALSE(widget->gameObject()->activeSelf());
}

}  // namespace
}  // namespace ServicesTest
