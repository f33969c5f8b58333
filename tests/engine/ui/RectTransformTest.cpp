/*
 * Checks the arithmetic that turns anchors, pivot, offsets and parent transforms into pixel
 * rectangles, and the way back from a screen point to local units. The layout tests share a canvas
 * of 540 x 960 units on a 1080 x 1920 screen, so expected values can be worked out by hand.
 * Rectangles are given as lower-left corner, width and height, with y growing upward. The canvas
 * scale tests pass the screen size in as an argument, so one canvas can be tried against several
 * screens.
 */
#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/ui/RectTransformUtility.h"
#include "tests/engine/ui/UiFixture.h"

namespace Engine::Test {
namespace {

// Compares within 0.001, since scaling and rotation leave small float errors; the label tells
// which case failed.
void ExpectRect(const Rect& actual, const Rect& expected, const std::string& label) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-3f) << label;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-3f) << label;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-3f) << label;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-3f) << label;
}

class RectTransformLayout : public UiFixture {
protected:
    RectTransformLayout() {
        canvas = MakeCanvas();
        canvas->uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
        canvas->referenceResolution = {540.0f, 960.0f};  // half the screen: 2 pixels per unit
    }
    Canvas* canvas;
};

TEST_F(RectTransformLayout, WorldRectFollowsAnchorsPivotAndCanvasScale) {
    struct Case {
        const char* name;
        glm::vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Rect expected;  // screen pixels
    };
    // In units, the size is the anchor span times the parent's size plus sizeDelta, and the pivot
    // sits at the anchor point plus anchoredPosition. Stretch with insets: 540 - 20 = 520 by 960 -
    // 40 = 920, centred, so the corner is (10, 20), or (20, 40) in pixels. Top-right corner: the
    // pivot is at (530, 940), the lower-left corner 100 x 50 before it at (430, 890), or (860,
    // 1780) in pixels.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {440, 910, 200, 100}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {20, 40, 200, 100}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {860, 1780, 200, 100}},
        {"top-left pivot", {0, 1}, {0, 1}, {0, 1}, {5, -5}, {100, 100}, {10, 1710, 200, 200}},
        {"stretch with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {20, 40, 1040, 1840}},
        {"bottom bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 100}, {0, 60, 1080, 200}},
        {"stretch, pivot off centre, moved", {0, 0}, {1, 1}, {0, 0}, {10, 10}, {-20, -20}, {20, 20, 1040, 1880}},
    };
    for (const Case& c : cases) {
        RectTransform* rect = MakeRect(canvas->transform(), c.name, c.anchoredPosition, c.sizeDelta);
        // The anchors and pivot change after MakeRect, so WorldRect has to work from the current
        // fields.
        rect->anchorMin = c.anchorMin;
        rect->anchorMax = c.anchorMax;
        rect->pivot = c.pivot;
        ExpectRect(rect->WorldRect(), c.expected, c.name);
    }
}

TEST_F(RectTransformLayout, ChildrenUseTheirParentsRectangleScaleAndRotation) {
    RectTransform* scaled = MakeRect(canvas->transform(), "scaled", {0, 0}, {100, 100});
    // 100 units at half scale are 50 units, or 100 px, around the screen centre (540, 960): x
    // starts at 490 and y at 910.
    scaled->transform()->SetLocalScale({0.5f, 0.5f, 1.0f});
    RectTransform* filler = MakeRect(scaled->transform(), "filler", {0, 0}, {0, 0});
    filler->anchorMin = {0, 0};
    filler->anchorMax = {1, 1};
    ExpectRect(filler->WorldRect(), {490, 910, 100, 100}, "stretched child of a half-scale parent");

    RectTransform* turned = MakeRect(canvas->transform(), "turned", {0, 0}, {100, 100});
    turned->transform()->SetLocalRotation(Math::Euler(0.0f, 0.0f, 90.0f));
    // Turned by 90 degrees, the offset (50, 0) becomes (0, 50) units, 100 px up. The centre lands
    // at (540, 1060), and taking off half the 20 px size gives (530, 1050).
    RectTransform* arm = MakeRect(turned->transform(), "arm", {50, 0}, {10, 10});
    ExpectRect(arm->WorldRect(), {530, 1050, 20, 20}, "offset along x of a parent turned 90 degrees");

    // A plain object (no RectTransform) between them passes its position through.
    GameObject* plain = world.CreateObject("plain", canvas->transform());
    plain->transform()->SetLocalPosition({25.0f, 0.0f, 0.0f});
    // 25 units are 50 px, so the leaf's centre is at x = 590 and its left edge at 580.
    RectTransform* leaf = MakeRect(plain->transform(), "leaf", {0, 0}, {10, 10});
    ExpectRect(leaf->WorldRect(), {580, 950, 20, 20}, "under a plain object");
}

TEST_F(RectTransformLayout, OffsetsAndSizeKeepAnchorsAndPivot) {
    RectTransform* rect = MakeRect(canvas->transform(), "rect", {0, 0}, {0, 0});
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    // Offsets are measured from the anchor corners: the right edge is at 540 - 30 = 510 units and
    // the top at 960 - 40 = 920, which leaves 500 x 900 units, or 1000 x 1800 px.
    rect->SetOffsetMin({10, 20});
    rect->SetOffsetMax({-30, -40});
    ExpectRect(rect->WorldRect(), {20, 40, 1080 - 20 - 60, 1920 - 40 - 80}, "offsets");
    // The anchors still span all 540 units, so a width of 100 needs sizeDelta.x = -440. rect() is
    // in units, unlike WorldRect.
    rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100.0f);
    EXPECT_NEAR(rect->rect().width(), 100.0f, 1e-3f);
    EXPECT_NEAR(rect->sizeDelta.x, 100.0f - 540.0f, 1e-3f);
}

TEST(CanvasScaleFactor, ScaleWithScreenSizeBlendsWidthAndHeightRatios) {
    World world;
    auto* canvas = world.CreateObject("Canvas")->AddComponent<Canvas>();
    canvas->uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    struct Case {
        glm::vec2 reference, screen;
        float match, expected;
    };
    // A match of 0 takes the width ratio, 1080 / 800 = 1.35, and 1 the height ratio, 1920 / 600 =
    // 3.2. At 0.5 the blend is geometric, about 2.08, where a plain average would give 2.275. In
    // the second case both ratios are 2, so the match of 0.7 changes nothing.
    for (Case c : {Case{{1080, 1920}, {1080, 1920}, 0.0f, 1.0f}, Case{{1080, 1920}, {2160, 3840}, 0.7f, 2.0f},
                   Case{{800, 600}, {1080, 1920}, 0.0f, 1.35f}, Case{{800, 600}, {1080, 1920}, 1.0f, 3.2f},
                   Case{{800, 600}, {1080, 1920}, 0.5f, std::sqrt(1.35f * 3.2f)}}) {
        canvas->referenceResolution = c.reference;
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->ScaleFactorFor(c.screen), c.expected, 1e-4f)
            << c.reference.x << "x" << c.reference.y << " on " << c.screen.x << "x" << c.screen.y << " match " << c.match;
    }
    canvas->uiScaleMode = CanvasScaleMode::ConstantPixelSize;
    canvas->scaleFactor = 1.5f;
    // The reference resolution and match left over from the loop must have no influence in this
    // mode.
    EXPECT_FLOAT_EQ(canvas->ScaleFactorFor({1080, 1920}), 1.5f);
}

TEST(CanvasScaleFactor, ShortSideMatchKeepsTheLayoutSizeInEveryOrientation) {
    World world;
    auto* canvas = world.CreateObject("Canvas")->AddComponent<Canvas>();
    canvas->uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    canvas->screenMatchMode = CanvasScreenMatchMode::ShortSide;
    canvas->referenceResolution = {1080, 1920};
    canvas->matchWidthOrHeight = 0.0f;  // not read in this mode
    struct Case {
        glm::vec2 screen;
        float expected;
    };
    // The factor is the screen's shorter side over the reference's, 1080: 2400 x 1080 gives 1080 /
    // 1080 = 1, and 3840 x 2160 gives 2160 / 1080 = 2.
    for (Case c : {Case{{1080, 1920}, 1.0f}, {{1920, 1080}, 1.0f}, {{720, 1600}, 720.0f / 1080.0f},
                   {{2400, 1080}, 1.0f}, {{800, 800}, 800.0f / 1080.0f}, {{3840, 2160}, 2.0f}})
        EXPECT_NEAR(canvas->ScaleFactorFor(c.screen), c.expected, 1e-4f) << c.screen.x << "x" << c.screen.y;
}

TEST_F(RectTransformLayout, ScreenPointToLocalPointInRectangleInvertsTheLayout) {
    RectTransform* parent = MakeRect(canvas->transform(), "parent", {0, 0}, {0, 0});
    parent->anchorMin = {0, 0};
    parent->anchorMax = {1, 1};
    glm::vec2 local;
    // The point is (100, 200) px from the screen centre, where the parent's pivot lies, so it is
    // (50, 100) in units.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(parent, {640, 1160}, nullptr, local));
    EXPECT_NEAR(local.x, 50.0f, 1e-3f);
    EXPECT_NEAR(local.y, 100.0f, 1e-3f);

    // Placing a child at the local point puts its pivot under the screen point again.
    RectTransform* reticle = MakeRect(parent->transform(), "reticle", local, {20, 20});
    glm::vec2 back = reticle->ScreenPosition();
    EXPECT_NEAR(back.x, 640.0f, 1e-3f);
    EXPECT_NEAR(back.y, 1160.0f, 1e-3f);

    RectTransform* turned = MakeRect(canvas->transform(), "turned", {0, 0}, {100, 100});
    turned->transform()->SetLocalRotation(Math::Euler(0.0f, 0.0f, 90.0f));
    // 100 px above the centre is 50 units up the screen, which is the direction of the turned
    // rectangle's own x axis.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(turned, {540, 1060}, nullptr, local));
    EXPECT_NEAR(local.x, 50.0f, 1e-3f);
    EXPECT_NEAR(local.y, 0.0f, 1e-3f);

    // The turned square covers y 860 to 1060 in pixels, so 1050 is just inside.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(turned, {540, 1050}));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(turned, {540, 1200}));
}

TEST_F(RectTransformLayout, ScreenPointToLocalPointFailsWithoutAPlane) {
    // A marker value that has to survive both failed calls.
    glm::vec2 local{7.0f, 7.0f};
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(nullptr, {0, 0}, nullptr, local));
    RectTransform* collapsed = MakeRect(canvas->transform(), "collapsed", {0, 0}, {100, 100});
    // A zero scale squeezes the rectangle into a point, so its transform has no inverse to give a
    // local position.
    collapsed->transform()->SetLocalScale({0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(collapsed, {540, 960}, nullptr, local));
    EXPECT_EQ(local, glm::vec2(7.0f, 7.0f));
}

}  // namespace
}  // namespace Engine::Test
