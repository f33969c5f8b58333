/*
 * Drives the event system with simulated pointers and checks which objects hear the press,
 * release, click and drag. A test sets up input with Press, Move and Release and lets Frame
 * process it, while Tap covers a whole press and release. Raycasters list what lies under the
 * pointer, the front hit is taken, and the event climbs from there to the first enabled handler.
 * Recorders keep what reached them, and a full-screen surface competes with the canvas for the
 * same pointers. Records and click counts add up over a test, so the order of its steps matters.
 */
#include <map>

#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "tests/engine/ui/UiFixture.h"

namespace Engine::Test {
namespace {

/// Records every pointer event it receives.
class EventRecorder : public Component,
                      public IPointerDownHandler,
                      public IPointerUpHandler,
                      public IPointerClickHandler {
public:
    void OnPointerDown(PointerEventData& e) override { downs.push_back(e.pointerId); }
    void OnPointerUp(PointerEventData& e) override { ups.push_back(e.pointerId); }
    void OnPointerClick(PointerEventData& e) override { clicks.push_back(e.pointerId); }
    std::vector<int> downs, ups, clicks;
};

// Begin and end keep the position, while a drag step keeps its delta, the movement since the
// previous frame.
class DragRecorder : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    void OnBeginDrag(PointerEventData& e) override { begins.push_back(e.position); }
    void OnDrag(PointerEventData& e) override { deltas.push_back(e.delta); }
    void OnEndDrag(PointerEventData& e) override { ends.push_back(e.position); }
    std::vector<glm::vec2> begins, deltas, ends;
};

/// A raycaster over the whole screen in the manner of the game's full-screen input surface:
/// every on-screen pointer hits its own object; it tracks pointers by id.
class FullScreenSurface : public BaseRaycaster, public IPointerDownHandler, public IPointerUpHandler {
public:
    // Reports one hit on its own object for a pointer inside the screen and nothing outside it.
    // The lower edges are inclusive and the upper ones exclusive: on a screen 1080 px wide, x =
    // 1079 hits and x = 1080 does not.
    void Raycast(PointerEventData& e, std::vector<RaycastResult>& results) override {
        if (e.position.x < 0 || e.position.y < 0 || e.position.x >= static_cast<float>(Screen::width()) ||
            e.position.y >= static_cast<float>(Screen::height()))
            return;
        RaycastResult hit;
        hit.gameObject = gameObject();
        hit.module = this;
        // The list may already hold hits from other raycasters, so its size is this hit's
        // position: 2 after two earlier hits.
        hit.index = static_cast<int>(results.size());
        hit.screenPosition = e.position;
        results.push_back(hit);
        // Both records are made for an on-screen pointer whichever object ends up taking the
        // press, so they show what this raycaster was asked, not what it won.
        lastSeen[e.pointerId] = e.position;
        eligibleSeen.push_back(e.eligibleForClick);
    }
    void OnPointerDown(PointerEventData& e) override { down[e.pointerId] = true; }
    void OnPointerUp(PointerEventData& e) override { down[e.pointerId] = false; }
    std::map<int, glm::vec2> lastSeen;
    // An id gets its entry with its first press or release here. Reading down[id] also inserts
    // false, so a check for "never touched" has to use empty() or count() before such a read.
    std::map<int, bool> down;
    std::vector<bool> eligibleSeen;
};

class EventSystemFixture : public UiFixture {
protected:
    EventSystemFixture() {
        canvas = MakeCanvas();  // constant pixel size: canvas units are pixels
        // The button is centred on the 1080 x 1920 screen, so it covers x 440 to 640 and y 910 to
        // 1010.
        RectTransform* rect = MakeRect(canvas->transform(), "Button", {0, 0}, {200, 100});
        image = rect->gameObject()->AddComponent<Image>();
        button = rect->gameObject()->AddComponent<Button>();
        button->onClick.AddListener([this] { ++clicks; });
    }
    static constexpr glm::vec2 kOnButton{540, 960};
    // 190 px above the button's top edge at 1010, since y grows upward.
    static constexpr glm::vec2 kOffButton{540, 1200};

    Canvas* canvas;
    Image* image;
    Button* button;
    // Nothing resets this during a test, so later expectations include the clicks of earlier taps.
    int clicks = 0;
};

TEST_F(EventSystemFixture, PressAndReleaseOnAButtonClicksItOnce) {
    Tap(kOnButton);
    EXPECT_EQ(clicks, 1);
    // Two idle frames would expose a click that is sent again after the pointer has gone up.
    Frame();
    Frame();
    EXPECT_EQ(clicks, 1) << "a click is delivered once";
}

TEST_F(EventSystemFixture, PressOutsideOrReleaseElsewhereDoesNotClick) {
    struct Case {
        const char* name;
        glm::vec2 press, release;
    };
    // The count is shared by the three cases, so a stray click in one also fails those after it.
    for (Case c : {Case{"press and release outside", kOffButton, kOffButton},
                   Case{"press on it, release elsewhere", kOnButton, kOffButton},
                   Case{"press elsewhere, release on it", kOffButton, kOnButton}}) {
        Tap(c.press, c.release);
        EXPECT_EQ(clicks, 0) << c.name;
    }
}

TEST_F(EventSystemFixture, PressAndReleaseInOneFrameStillClicks) {
    // Both changes reach the system in a single Frame, so it has to handle the press and then the
    // release of one pointer in the same step.
    Press(0, kOnButton);
    Release(0, kOnButton);
    Frame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemFixture, ButtonTintsWhilePressedAndIgnoresClicksWhenNotInteractable) {
    Press(0, kOnButton);
    Frame();
    EXPECT_EQ(image->tintColor, button->colors.pressedColor);
    EXPECT_EQ(image->color, Color::White()) << "the owner's colour is left alone";
    // Releasing off the button also keeps clicks at 0, which the two later checks rely on.
    Release(0, kOffButton);
    Frame();
    EXPECT_EQ(image->tintColor, button->colors.normalColor) << "the release elsewhere still ends the press";

    button->SetInteractable(false);
    // No Frame runs in between: SetInteractable has to update the tint by itself.
    EXPECT_EQ(image->tintColor, button->colors.disabledColor);
    Tap(kOnButton);
    EXPECT_EQ(clicks, 0);

    button->SetInteractable(true);
    auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
    // The button itself is interactable again, so only the group above it can hold back the next
    // click.
    group->interactable = false;
    Tap(kOnButton);
    EXPECT_EQ(clicks, 0) << "a non-interactable canvas group above";
}

TEST_F(EventSystemFixture, EventsBubbleToTheFirstHandlerUpTheChain) {
    GameObject* panel = world.CreateObject("Panel", canvas->transform());
    panel->AddComponent<RectTransform>()->sizeDelta = {600, 600};
    auto* parentRecorder = panel->AddComponent<EventRecorder>();
    // The label's centre is at y 960 - 200 = 760, clear of the button, whose lower edge is at 910.
    // The panel has no graphic, so the pointer hits the label and the events have to climb to the
    // panel's recorder.
    RectTransform* label = MakeRect(panel->transform(), "Label", {0, -200}, {100, 50});
    label->gameObject()->AddComponent<Image>();  // a graphic without handlers

    // An id other than 0 shows that the pointer's id travels with the event.
    Tap({540, 760}, 3);
    EXPECT_EQ(parentRecorder->downs, std::vector<int>{3});
    EXPECT_EQ(parentRecorder->ups, std::vector<int>{3});
    EXPECT_EQ(parentRecorder->clicks, std::vector<int>{3});

    // The button (drawn later, on top) takes presses over it; its parent hears nothing of them.
    button->transform()->SetParent(panel->transform(), false);
    Tap(kOnButton);
    EXPECT_EQ(clicks, 1);
    // This one click is still the label's; the button handled its own and so ended the climb.
    EXPECT_EQ(parentRecorder->clicks.size(), 1u);

    // A disabled handler does not count: the event goes further up.
    auto* grandparentRecorder = canvas->gameObject()->AddComponent<EventRecorder>();
    parentRecorder->SetEnabled(false);
    Tap({540, 760});
    // This recorder was added after the earlier taps, so its single click can only come from the
    // last one.
    EXPECT_EQ(grandparentRecorder->clicks.size(), 1u);
}

TEST_F(EventSystemFixture, TopMostGraphicTakesThePressEvenWhenInvisible) {
    RectTransform* cover = MakeRect(canvas->transform(), "Cover", {0, 0}, {400, 400});
    // Fully transparent but still a raycast target: the hit depends on the rectangle, not on the
    // alpha.
    cover->gameObject()->AddComponent<Image>()->color = Color::Clear();
    auto* recorder = cover->gameObject()->AddComponent<EventRecorder>();
    Tap(kOnButton);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(recorder->clicks.size(), 1u);

    struct Case {
        const char* name;
        std::function<void()> apply;
    };
    Image* coverImage = cover->gameObject()->GetComponent<Image>();
    for (const Case& c : {Case{"raycastTarget off", [&] { coverImage->raycastTarget = false; }},
                          Case{"graphic disabled", [&] { coverImage->SetEnabled(false); }},
                          Case{"canvas group does not block", [&] {
                                   cover->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false;
                               }}}) {
        // Each case starts from a cover that blocks, so whatever lets the tap through is that
        // case's own change.
        coverImage->raycastTarget = true;
        coverImage->SetEnabled(true);
        // A group left by an earlier case has to be gone before this tap, hence the immediate
        // destroy.
        if (auto* group = cover->gameObject()->GetComponent<CanvasGroup>()) DestroyImmediate(group);
        c.apply();
        // clicks grows from 0 to 3 over the loop, so each case is measured from its own start.
        int before = clicks;
        Tap(kOnButton);
        EXPECT_EQ(clicks, before + 1) << c.name;
    }
}

TEST_F(EventSystemFixture, FullScreenRaycasterBehindButtonsGetsTheRest) {
    auto* surface = world.CreateObject("Input")->AddComponent<FullScreenSurface>();
    Tap(kOnButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(surface->down.empty()) << "the button took that press";

    Press(0, kOffButton);
    Frame();
    EXPECT_TRUE(surface->down[0]);
    Release(0, {-5, 300});  // off screen: the surface reports nothing, but took the press
    Frame();
    EXPECT_FALSE(surface->down[0]);
    EXPECT_EQ(clicks, 1);

    // Raised above the canvas, the surface takes presses over the button too.
    surface->sortOrder = 10;
    Tap(kOnButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(surface->down[0]);
    // Before this tap the last recorded position was kOffButton, because Raycast returned early
    // for the off-screen release.
    EXPECT_EQ(surface->lastSeen[0], kOnButton);

    // Canvas sort orders rank against it the same way.
    canvas->sortingOrder = 11;
    // 11 ranks above the surface's 10, so the button is in front again.
    Tap(kOnButton);
    EXPECT_EQ(clicks, 2);
}

TEST_F(EventSystemFixture, TwoPointersAtOnceKeepTheirIds) {
    auto* surface = world.CreateObject("Input")->AddComponent<FullScreenSurface>();
    Press(0, kOnButton);
    Press(1, {100, 100});
    Frame();
    EXPECT_TRUE(surface->down[1]);
    EXPECT_EQ(surface->down.count(0), 0u);
    auto& events = EventSystem::Of(world);
    ASSERT_NE(events.GetPointerEventData(0), nullptr);
    // Each pointer has its own data, and pointerPress names the object that took its press: the
    // button for 0, the surface for 1.
    EXPECT_EQ(events.GetPointerEventData(0)->pointerPress.get(), button->gameObject());
    EXPECT_EQ(events.GetPointerEventData(1)->pointerPress.get(), surface->gameObject());

    Move(1, {150, 120});
    Release(0, kOnButton);
    Frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(surface->down[1]) << "the other finger is still held";
    EXPECT_EQ(surface->lastSeen[1], glm::vec2(150, 120));
    // From {100, 100} to {150, 120} within one frame gives (50, 20).
    EXPECT_EQ(events.GetPointerEventData(1)->delta, glm::vec2(50, 20));

    Release(1, {150, 120});
    Frame();
    EXPECT_FALSE(surface->down[1]);
    Frame();
    EXPECT_EQ(events.GetPointerEventData(1), nullptr) << "a released pointer is dropped when the platform drops it";
}

TEST_F(EventSystemFixture, RaycastersSeeAPressAsEligibleFromTheFrameAfterItBegins) {
    // A tap-code reader counts one digit per press by watching this flag; it must turn on while
    // the press is held and read as off again on the next press's first frame.
    auto* surface = world.CreateObject("Input")->AddComponent<FullScreenSurface>();
    Press(0, kOffButton);
    Frame();
    Frame();
    Release(0, kOffButton);
    Frame();
    Press(0, kOffButton);
    Frame();
    // One entry per frame, taken before that frame's press or release is applied: false on the
    // first press, true while held, still true on the release frame, and false on the second
    // press.
    EXPECT_EQ(surface->eligibleSeen, (std::vector<bool>{false, true, true, false}));
}

TEST_F(EventSystemFixture, DragBeginsPastTheThresholdAndEndsAtRelease) {
    auto* drag = button->gameObject()->AddComponent<DragRecorder>();
    Press(0, kOnButton);
    Frame();
    Move(0, kOnButton + glm::vec2(5, 0));
    Frame();
    EXPECT_TRUE(drag->begins.empty()) << "5 px is under the 10 px threshold";
    Move(0, kOnButton + glm::vec2(20, 0));
    Frame();
    ASSERT_EQ(drag->begins.size(), 1u);
    // The drag begins 20 px from the press, but the first delta covers only the last frame: 20 - 5
    // = 15. Begin and the first drag step arrive in the same frame.
    EXPECT_EQ(drag->deltas, std::vector<glm::vec2>{glm::vec2(15, 0)});
    Release(0, kOnButton + glm::vec2(20, 0));
    Frame();
    EXPECT_EQ(drag->ends.size(), 1u);
    EXPECT_EQ(clicks, 1) << "a drag on the pressed object itself keeps the click";
}

TEST_F(EventSystemFixture, PressedObjectDestroyedBeforeReleaseIsForgotten) {
    Press(0, kOnButton);
    Frame();
    Destroy(button->gameObject());
    // This frame lets the object go while the pointer is still down, so the release finds its
    // press target already gone.
    Frame();
    Release(0, kOnButton);
    Frame();
    EXPECT_EQ(clicks, 0);
}

TEST_F(EventSystemFixture, InstalledOnceOnFirstUseAndInactiveCanvasesAreSkipped) {
    EXPECT_EQ(&EventSystem::Of(world), world.GetSystem<EventSystem>());
    // A second canvas has to reuse the same system. It holds no graphic, so the raycast below
    // still finds a single hit.
    MakeCanvas("Second");
    EXPECT_EQ(&EventSystem::Of(world), world.GetSystem<EventSystem>());

    std::vector<RaycastResult> results;
    // Event data made by hand with just a position: RaycastAll can be asked directly, without a
    // press or a frame.
    PointerEventData data;
    data.position = kOnButton;
    EventSystem::Of(world).RaycastAll(data, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].gameObject.get(), button->gameObject());

    canvas->gameObject()->SetActive(false);
    // results still holds the button's hit from the first call, so an empty list also shows that
    // RaycastAll clears it.
    EventSystem::Of(world).RaycastAll(data, results);
    EXPECT_TRUE(results.empty());
}

}  // namespace
}  // namespace Engine::Test
