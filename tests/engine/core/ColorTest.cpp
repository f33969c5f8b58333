#include <gtest/gtest.h>

#include "engine/core/Color.h"

namespace {

using Engine::Color;

TEST(ColorLerp, ClampsWhileLerpUnclampedExtrapolates) {
    const Color a{0.0f, 1.0f, 2.0f, 0.0f}, b{1.0f, 3.0f, 2.0f, 1.0f};
    struct Case { float t; Color clamped; Color unclamped; };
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

}  // namespace
