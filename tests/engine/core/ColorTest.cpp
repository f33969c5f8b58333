/*
 * Checks colour blending, contrast ratios and alpha compositing against values worked out by hand,
 * each test standing alone with no shared state.
 */
#include <gtest/gtest.h>

#include "engine/core/Color.h"

namespace {

using Engine::Color;

TEST(ColorLerp, ClampsWhileLerpUnclampedExtrapolates) {
    const Color a{0.0f, 1.0f, 2.0f, 0.0f}, b{1.0f, 3.0f, 2.0f, 1.0f};
    struct Case { float t; Color clamped; Color unclamped; };
    // At t = 2 the unclamped green is 1 + 2 · 2 = 5, while the clamped result stops at b.
    const Case cases[] = {
        {0.5f, {0.5f, 2.0f, 2.0f, 0.5f}, {0.5f, 2.0f, 2.0f, 0.5f}},
        {2.0f, b, {2.0f, 5.0f, 2.0f, 2.0f}},
        {-1.0f, a, {-1.0f, -1.0f, 2.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Color::Lerp(a, b, c.t), c.clamped) << "t " << c.t;
        EXPECT_EQ(Color::LerpUnclamped(a, b, c.t), c.unclamped) << "t " << c.t;
    }
}

// Black on white gives (1 + 0.05) / (0 + 0.05) = 21, and swapping the two must not change it.
TEST(ColorContrast, RatiosOfKnownPairs) {
    struct Case { Color a, b; float ratio; };
    for (Case c : {Case{Color::Black(), Color::White(), 21.0f}, {Color::White(), Color::Black(), 21.0f},
                   {Color::White(), Color::White(), 1.0f},
                   // mid grey #767676 is the lightest grey that reads on white at 4.5
                   {Color{118 / 255.0f, 118 / 255.0f, 118 / 255.0f}, Color::White(), 4.54f},
                   {Color::Red(), Color::White(), 4.0f}}) {
        EXPECT_NEAR(Engine::ContrastRatio(c.a, c.b), c.ratio, 0.01f);
    }
}

TEST(ColorContrast, AlphaOverBlendsOntoTheOpaqueColourBelow) {
    // A quarter of the white shows through the black: 0.75 · 0 + 0.25 · 1 = 0.25.
    const Color over = Engine::AlphaOver(Color{0.0f, 0.0f, 0.0f, 0.75f}, Color::White());
    EXPECT_FLOAT_EQ(over.r, 0.25f);
    EXPECT_FLOAT_EQ(over.a, 1.0f);
    EXPECT_EQ(Engine::AlphaOver(Color{0.2f, 0.4f, 0.6f, 1.0f}, Color::Black()), (Color{0.2f, 0.4f, 0.6f, 1.0f}));
}

}  // namespace
