/*
 * Feeds simulated fingers and direct event calls to the full-screen input surface and checks the
 * pointer states it keeps. There are two kinds: one main pointer that any finger can drive, and
 * one pointer per finger id, listed by GetPointers. A raycast records the position and starts
 * tracking an id, while press and release events change its down state. Lifted fingers stay listed
 * until ManualLateUpdate drops them. Tests that simulate fingers call Frame after each action,
 * before they read the result.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/input/FullScreenInputHandler.h"
#include "services/DebugMenuBase.h"
#include "tests/engine/ui/UiFixture.h"

namespace Game {
namespace {

/// A 1080 x 1920 portrait screen with the handler on its own object and a real event system.
class FullScreenInputFixture : public Engine::Test::UiFixture {
protected:
    FullScreenInputFixture() {
        handler = world.CreateObject("Input")->AddComponent<FullScreenInputHandler>();
    }

    void ExpectNear(glm::vec2 actual, glm::vec2 expected, const char* what) {
        EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    }

    FullScreenInputHandler* handler;
};

TEST_F(FullScreenInputFixture, MainPointerStartsReleasedAtOrigin) {
    auto& main = handler->MainPointer();
    EXPECT_FALSE(main.Down());
    EXPECT_EQ(main.ScreenPosition(), glm::vec2(0.0f));
    EXPECT_EQ(main.Id(), FullScreenInputHandler::mainPointerId);
    // The main pointer exists before any input but is not part of this list, which holds tracked
    // fingers only.
    EXPECT_TRUE(handler->GetPointers().empty());
}

TEST_F(FullScreenInputFixture, MainPointerFollowsPressMoveAndReleaseInNormalizedUnits) {
    Press(0, {540, 960});
    Frame();
    auto& main = handler->MainPointer();
    EXPECT_TRUE(main.Down());
    // Both axes are divided by the width of 1080, so a distance has the same normalized length in
    // either direction and y can exceed 1 on a portrait screen.
    ExpectNear(main.NormalizedScreenPosition(), {0.5f, 960.0f / 1080.0f}, "press");
    ExpectNear(main.DownNormalizedScreenPosition(), {0.5f, 960.0f / 1080.0f}, "press start");

    Move(0, {540, 744});
    Frame();
    EXPECT_TRUE(main.Down());
    ExpectNear(main.ScreenPosition(), {540, 744}, "moved");
    ExpectNear(main.DownScreenPositionDelta(), {0, -216}, "drag in pixels");
    // 744 - 960 = -216 pixels, and -216 / 1080 = -0.2.
    ExpectNear(main.DownNormalizedScreenPositionDelta(), {0, -0.2f}, "drag normalized");

    Release(0, {540, 744});
    Frame();
    EXPECT_FALSE(main.Down());
    ExpectNear(main.ScreenPosition(), {540, 744}, "release keeps the position");
    EXPECT_FALSE(handler->AnyDown());

    main.ResetDownPointer();
    // The reset clears the 216 pixel drag, although the pointer itself has not moved since the
    // release.
    EXPECT_EQ(main.DownScreenPositionDelta(), glm::vec2(0.0f));
}

TEST_F(FullScreenInputFixture, SecondFingerRestartsTheDragAndLiftingEitherEndsIt) {
    Press(0, {100, 100});
    Frame();
    Press(1, {800, 1500});
    Frame();
    auto& main = handler->MainPointer();
    EXPECT_TRUE(main.Down());
    EXPECT_EQ(main.DownScreenPosition(), glm::vec2(800, 1500)) << "the second press moves the drag start";

    Release(1, {800, 1500});
    Frame();
    EXPECT_FALSE(main.Down()) << "lifting the second finger ends the drag";
    // The first finger's own state is untouched: the main pointer can be up while a tracked finger
    // is still down.
    ASSERT_NE(handler->GetPointer(0), nullptr);
    EXPECT_TRUE(handler->GetPointer(0)->Down());
    EXPECT_FALSE(handler->GetPointer(1)->Down());
    EXPECT_TRUE(handler->AnyDown());
    // The lifted finger still counts, because ManualLateUpdate has not run.
    EXPECT_EQ(handler->GetPointers().size(), 2u);
}

TEST_F(FullScreenInputFixture, PositionsOutsideTheScreenAreNotHit) {
    Press(0, {540, 960});
    Frame();
    // The far edges are exclusive: x = 1080 and y = 1920 already lie outside, as does anything
    // below zero.
    for (glm::vec2 outside : {glm::vec2{1080, 500}, glm::vec2{500, 1920}, glm::vec2{-1, 500}, glm::vec2{500, -0.5f}}) {
        std::vector<Engine::RaycastResult> results;
        Engine::PointerEventData data;
        data.pointerId = 0;
        data.position = outside;
        handler->Raycast(data, results);
        EXPECT_TRUE(results.empty()) << outside.x << ", " << outside.y;
        // A rejected raycast must not move the pointer either, even though it carries the id of
        // the finger that is down.
        EXPECT_EQ(handler->MainPointer().ScreenPosition(), glm::vec2(540, 960));
    }
}

TEST_F(FullScreenInputFixture, RaycastReportsItsOwnObjectInFrontOfTheCamera) {
    Engine::GameObject* cameraObject = world.CreateObject("Camera");
    cameraObject->transform()->SetLocalPosition({1, 2, 3});
    handler->attachedCamera = cameraObject->AddComponent<Engine::Camera>();
    handler->distanceFromCamera = 5.0f;

    // Two entries are there beforehand to show that the hit is appended to the list, not written
    // over it. Its index is then the old size, 2.
    std::vector<Engine::RaycastResult> results(2);
    Engine::PointerEventData data;
    data.pointerId = 7;
    data.position = {10, 20};
    handler->Raycast(data, results);
    ASSERT_EQ(results.size(), 3u);
    const Engine::RaycastResult& hit = results.back();
    EXPECT_EQ(hit.gameObject.get(), handler->gameObject());
    EXPECT_EQ(hit.module.get(), handler);
    EXPECT_EQ(hit.index, 2);
    EXPECT_FLOAT_EQ(hit.distance, 5.0f);
    // Five units along the unrotated camera's +z axis: (1, 2, 3) becomes (1, 2, 8). The normal
    // points back at the camera.
    EXPECT_EQ(hit.worldPosition, glm::vec3(1, 2, 8));
    EXPECT_EQ(hit.worldNormal, glm::vec3(0, 0, -1));
    EXPECT_EQ(hit.screenPosition, glm::vec2(10, 20));
    EXPECT_EQ(handler->eventCamera(), handler->attachedCamera.get());
    ASSERT_NE(handler->GetPointer(7), nullptr);
    EXPECT_FALSE(handler->GetPointer(7)->Down()) << "a raycast tracks but does not press";
}

TEST_F(FullScreenInputFixture, ReleaseOfAnUnseenIdCreatesAReleasedPointer) {
    Engine::PointerEventData data;
    data.pointerId = 42;
    // No raycast or press came before, so the handler has to create the entry itself instead of
    // looking up one that exists.
    handler->OnPointerUp(data);
    ASSERT_NE(handler->GetPointer(42), nullptr);
    EXPECT_FALSE(handler->GetPointer(42)->Down());
}

TEST_F(FullScreenInputFixture, PressDeliveredTwiceLeavesTheStateOfOne) {
    Engine::PointerEventData data;
    data.pointerId = 0;
    data.position = {300, 400};
    handler->OnPointerDown(data);
    // The repeat must neither add a second entry for the id nor disturb the drag start.
    handler->OnPointerDown(data);
    EXPECT_TRUE(handler->MainPointer().Down());
    EXPECT_EQ(handler->MainPointer().DownScreenPosition(), glm::vec2(300, 400));
    EXPECT_EQ(handler->GetPointers().size(), 1u);
}

TEST_F(FullScreenInputFixture, AButtonTakesThePressOverTheFullScreenSurface) {
    Engine::Canvas* canvas = MakeCanvas();
    Engine::RectTransform* rect = MakeRect(canvas->transform(), "Button", {0, 0}, {200, 100});
    rect->gameObject()->AddComponent<Engine::Image>();
    auto* button = rect->gameObject()->AddComponent<Engine::Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    // The surface covers this point too, so the click arrives only if the button wins over it.
    Press(0, {540, 960});  // the button sits at the centre
    Frame();
    EXPECT_FALSE(handler->MainPointer().Down()) << "the press went to the button";
    Release(0, {540, 960});
    Frame();
    EXPECT_EQ(clicks, 1);

    // 540 pixels from the centre, well past the button's half height of 50.
    Press(0, {540, 1500});
    Frame();
    EXPECT_TRUE(handler->MainPointer().Down()) << "a press elsewhere reaches the surface";
}

TEST_F(FullScreenInputFixture, LateUpdateDropsStalePointersAndReleasesTheMainPointer) {
    Press(1, {900, 900});
    Frame();
    Release(1, {900, 900});
    Frame();
    Press(0, {100, 100});  // finger 1 is no longer listed, so it is not raycast in this frame
    Frame();
    ASSERT_TRUE(handler->MainPointer().Down());
    // The call that drops finger 1 also leaves the main pointer up, although finger 0 has not been
    // lifted and stays listed.
    handler->ManualLateUpdate();
    EXPECT_EQ(handler->GetPointer(1), nullptr);
    ASSERT_NE(handler->GetPointer(0), nullptr);
    EXPECT_FALSE(handler->MainPointer().Down());
}

TEST_F(FullScreenInputFixture, DebugMenuReadsThePointerStates) {
    // 540 / 1080 = 0.5 and 108 / 1080 = 0.1, again with the width as the unit for both axes.
    Press(3, {1080 / 2, 108});
    Frame();
    auto infos = handler->PointerStates();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].id, 3);
    EXPECT_TRUE(infos[0].down);
    ExpectNear(infos[0].normalizedScreenPosition, {0.5f, 0.1f}, "debug pointer");
}

}  // namespace
}  // namespace Game
