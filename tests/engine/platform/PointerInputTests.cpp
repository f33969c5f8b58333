/*
 * Follows pointer input from its source to the list that game code reads. Scripted events are
 * delivered either through whole app frames or straight into a PointerInput, and SDL events go
 * through SDL's real queue. In each route a frame first begins and then receives its events, so
 * pressed and released flags belong to one frame only. Positions end up in pixels counted from the
 * bottom left.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include <SDL.h>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/platform/App.h"
#include "engine/platform/OffscreenContext.h"
#include "engine/platform/Pointer.h"
#include "engine/platform/Screen.h"
#include "engine/platform/ScriptedInput.h"

namespace Engine {

namespace {
/// Records what PointerInput holds during each Update, as the event system would read it.
class PointerRecorder final : public Component {
public:
    // One copy of the pointer list for each Update. Copies are needed because the live list
    // changes with every frame.
    std::vector<std::vector<PointerState>> frames;
    void Update() override { frames.push_back(PointerInput::Current().Pointers()); }
};

// Returns null when no pointer has the id. The result points into the given vector, so it is valid
// only while that vector is unchanged.
const PointerState* Find(const std::vector<PointerState>& pointers, int id) {
    for (const PointerState& p : pointers)
        if (p.id == id) return &p;
    return nullptr;
}
}  // namespace

TEST(ScriptedPointerInput, PressMoveReleaseReachPointerInputOnTheirFrames) {
    App app;
    std::string error;
    AppSettings settings;
    settings.mode = AppMode::None;
    settings.width = 720;
    settings.height = 1280;
    ASSERT_TRUE(app.Start(settings, error)) << error;
    ScriptedInput script;
    script.Press(2, {100.0f, 50.0f}, 0);
    script.Press(3, {600.0f, 1200.0f}, 1);
    script.Move(3, {110.0f, 70.0f}, 0);
    script.Release(4, {120.0f, 90.0f}, 0);
    script.Release(5, {590.0f, 1190.0f}, 1);
    app.SetScriptedInput(&script);

    World world;
    auto* recorder = world.CreateObject("Recorder")->AddComponent<PointerRecorder>();
    // Script frames count from 1 and `frames` from 0, so the press scripted for frame 2 is found
    // in `f[1]`, and `f[0]` must be empty.
    for (int i = 0; i < 6; ++i) app.Frame(world, 1.0f / 60.0f);
    ASSERT_EQ(recorder->frames.size(), 6u);
    const auto& f = recorder->frames;

    EXPECT_TRUE(f[0].empty());
    const PointerState* pressed = Find(f[1], 0);
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(pressed->pressedThisFrame);
    EXPECT_TRUE(pressed->isDown);
    EXPECT_EQ(pressed->position, glm::vec2(100.0f, 50.0f));

    const PointerState* moved = Find(f[2], 0);
    const PointerState* second = Find(f[2], 1);
    ASSERT_TRUE(moved && second);
    EXPECT_FALSE(moved->pressedThisFrame);
    EXPECT_EQ(moved->position, glm::vec2(110.0f, 70.0f));
    EXPECT_TRUE(second->pressedThisFrame);
    EXPECT_EQ(second->position, glm::vec2(600.0f, 1200.0f));

    const PointerState* released = Find(f[3], 0);
    ASSERT_TRUE(released);
    EXPECT_TRUE(released->releasedThisFrame);
    EXPECT_FALSE(released->isDown);
    EXPECT_EQ(released->position, glm::vec2(120.0f, 90.0f));
    // The second pointer has no event on this frame, yet it stays in the list and stays down: a
    // pointer lasts until its own release.
    EXPECT_TRUE(Find(f[3], 1)->isDown);

    EXPECT_EQ(Find(f[4], 0), nullptr) << "a released pointer is dropped the frame after";
    EXPECT_TRUE(Find(f[4], 1)->releasedThisFrame);
    EXPECT_TRUE(f[5].empty());
}

TEST(ScriptedPointerInput, DragMovesInEvenStepsAndReleasesAtTheEnd) {
    ScriptedInput script;
    // Four steps from frame 10 end at frame 14, each moving (10, -5). Frame 12 is two steps in, at
    // (20, -10).
    script.Drag(10, {0.0f, 0.0f}, {40.0f, -20.0f}, 4, -1);
    EXPECT_EQ(script.LastFrame(), 14);
    PointerInput input;
    for (int frame = 10; frame <= 12; ++frame) {
        // Begin the frame before delivering to it, since beginning it afterwards would clear the
        // flags just set.
        input.BeginFrame();
        script.Deliver(frame, input);
    }
    ASSERT_EQ(input.Pointers().size(), 1u);
    EXPECT_EQ(input.Pointers()[0].id, -1);
    EXPECT_EQ(input.Pointers()[0].position, glm::vec2(20.0f, -10.0f));
    for (int frame = 13; frame <= 14; ++frame) {
        input.BeginFrame();
        script.Deliver(frame, input);
    }
    EXPECT_TRUE(input.Pointers()[0].releasedThisFrame);
    EXPECT_EQ(input.Pointers()[0].position, glm::vec2(40.0f, -20.0f));
}

TEST(SdlPointerInput, MouseAndFingersBecomePointersInBottomLeftPixels) {
    // SDL's offscreen video driver gives a real window and event queue with no display.
    // SDL terminates its EGL display when video shuts down, which unloads Mesa's driver while a
    // once-per-process allocation of it is still held (a leak report, not a leak). A display of
    // our own, open for the whole run as the offscreen mode keeps it, keeps the driver loaded.
    OffscreenContext::Available();
    // SDL picks its video driver when video starts, so this must be set before Start. It is
    // removed straight afterwards to keep it from later tests.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    App app;
    AppSettings settings;
    settings.mode = AppMode::Window;
    settings.width = 200;
    settings.height = 400;
    settings.pace = false;
    std::string error;
    bool started = app.Start(settings, error);
    unsetenv("SDL_VIDEODRIVER");
    if (!started) GTEST_SKIP() << "SDL offscreen window unavailable: " << error;
    ASSERT_EQ(Screen::width(), 200);
    ASSERT_EQ(Screen::height(), 400);

    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.which = 0;
    press.button.x = 30;
    press.button.y = 10;  // near the top of the window
    SDL_PushEvent(&press);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.touchId = 1;
    finger.tfinger.fingerId = 777;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    SDL_PushEvent(&finger);
    // Both events wait in SDL's queue until the app begins a frame, which turns them into
    // pointers.
    app.BeginFrame(1);

    const auto& pointers = PointerInput::Current().Pointers();
    const PointerState* mouse = nullptr;
    const PointerState* touch = nullptr;
    // The conditional chooses which of the two variables receives the address: id -1 is the mouse,
    // anything else the finger.
    for (const PointerState& p : pointers) (p.id == -1 ? mouse : touch) = &p;
    ASSERT_TRUE(mouse && touch);
    // SDL counts rows from the top, so row 10 of 400 becomes 400 - 1 - 10 = 389.
    EXPECT_EQ(mouse->position, glm::vec2(30.0f, 389.0f));
    EXPECT_TRUE(mouse->pressedThisFrame);
    EXPECT_EQ(touch->id, 0) << "the first finger down is pointer 0 whatever SDL calls it";
    // SDL gives fingers as fractions of the window, again from the top: 0.5 * 200 = 100 and (1 -
    // 0.25) * 400 = 300.
    EXPECT_EQ(touch->position, glm::vec2(100.0f, 300.0f));

    SDL_Event lift{};
    lift.type = SDL_FINGERUP;
    // The lift must carry the same touch and finger ids as the press, as these are what tie it to
    // pointer 0.
    lift.tfinger.touchId = 1;
    lift.tfinger.fingerId = 777;
    lift.tfinger.x = 0.5f;
    lift.tfinger.y = 0.5f;
    SDL_PushEvent(&lift);
    app.BeginFrame(2);
    for (const PointerState& p : PointerInput::Current().Pointers()) {
        if (p.id == 0) {
            EXPECT_TRUE(p.releasedThisFrame);
        }
    }
    app.BeginFrame(3);
    app.Shutdown();
    PointerInput::Current().BeginFrame();
}

}  // namespace Engine
