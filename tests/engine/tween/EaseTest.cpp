// The easing curves: exact ends, known values of the standard forms, the Back and Elastic shape
// parameters, clamping, and the names content uses.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/tween/Ease.h"

namespace {

using Engine::Ease;
using Engine::EaseEvaluate;

// The tests call the curve evaluator directly with a curve and a progress, so no world, clock or
// tween is involved. Ends are compared exactly, because a tween must land on its end value and not
// beside it, while points in between get a small tolerance for the float maths. Later tests pass a
// shape to the Back and Elastic curves, feed progress from outside 0 to 1, and go through the
// value helper and the name table that sit on top of the same curves.
TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOneExactly) {
    // Walking the enum's own table brings a newly added curve under this test without a change
    // here.
    for (const auto& [ease, name] : Engine::EnumTable<Ease>::Entries()) {
        // The plain form of the exponential curve, 2^(10(t − 1)), gives 2^-10, about 0.001, at 0,
        // so exact ends need more than the bare formula.
        EXPECT_EQ(EaseEvaluate(ease, 0.0f), 0.0f) << name;
        EXPECT_EQ(EaseEvaluate(ease, 1.0f), 1.0f) << name;
    }
}

TEST(Ease, KnownValuesOfTheStandardCurves) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // The in-out curves are sampled at 0.25 or 0.75 to hit one half of their formula: InOutQuad
    // gives 2 · 0.25² = 0.125 in the first half and 1 − 2 · 0.25² = 0.875 in the second. The Back
    // and Elastic rows hold for the default shape, so changing a default breaks them.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InOutSine, 0.25f, (1.0f - std::sqrt(0.5f)) / 2.0f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.75f, 0.9375f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InOutQuint, 0.25f, 0.015625f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InOutExpo, 0.25f, 0.015625f},
        {Ease::InCirc, 0.5f, 1.0f - std::sqrt(0.75f)},
        {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
        {Ease::InOutCirc, 0.25f, (1.0f - std::sqrt(0.75f)) / 2.0f},
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::InOutBack, 0.5f, 0.5f},
        {Ease::InElastic, 0.5f, -0.015625f},
        {Ease::OutElastic, 0.5f, 1.015625f},
        {Ease::InOutElastic, 0.5f, 0.5f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::OutBounce, 0.2f, 7.5625f * 0.04f},
        {Ease::InOutBounce, 0.5f, 0.5f},
        {Ease::InOutBounce, 0.25f, 0.1171875f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EaseEvaluate(c.ease, c.t), c.expected, 1e-5f) << Engine::EnumName(c.ease) << " at " << c.t;
}

// Symmetry means f(t) + f(1 − t) = 1. InOutQuad gives 0.18 at 0.3 and 0.82 at 0.7. The samples lie
// below 0.5 because 1 − t covers the other half.
TEST(Ease, InOutCurvesAreSymmetric) {
    for (Ease ease : {Ease::InOutSine, Ease::InOutQuad, Ease::InOutCubic, Ease::InOutQuart, Ease::InOutQuint,
                      Ease::InOutExpo, Ease::InOutCirc, Ease::InOutBack, Ease::InOutElastic, Ease::InOutBounce})
        for (float t : {0.1f, 0.3f, 0.45f})
            EXPECT_NEAR(EaseEvaluate(ease, t) + EaseEvaluate(ease, 1.0f - t), 1.0f, 1e-5f) << Engine::EnumName(ease);
}

TEST(Ease, ShapeParametersChangeBackAndElastic) {
    // Without overshoot the Back curves are the cubic ones.
    Engine::EaseShape noOvershoot;
    // With overshoot s, InBack is t²((s + 1)t − s), which leaves t³ at s = 0.
    noOvershoot.overshoot = 0.0f;
    EXPECT_NEAR(EaseEvaluate(Ease::InBack, 0.5f, noOvershoot), 0.125f, 1e-6f);
    EXPECT_NEAR(EaseEvaluate(Ease::OutBack, 0.5f, noOvershoot), 0.875f, 1e-6f);

    // Period 0.5: 1 + 2^-5 · sin((0.5 − 0.125) · 2π / 0.5) = 1 − 2^-5.
    Engine::EaseShape longPeriod;
    longPeriod.period = 0.5f;
    EXPECT_NEAR(EaseEvaluate(Ease::OutElastic, 0.5f, longPeriod), 0.96875f, 1e-5f);

    // Amplitude 2: the phase shifts by p/(2π)·asin(1/2) = p/12, and the peak doubles.
    Engine::EaseShape tall;
    tall.amplitude = 2.0f;
    // The period keeps its default of 0.3, hence the shift of 0.3 / 12 = 0.025. The sine comes to
    // −0.5, so the expected value is 1 − 2^-5 = 0.96875, where the default shape gives 1.015625.
    float expected = 1.0f + 2.0f * std::exp2(-5.0f) * std::sin((0.5f - 0.025f) * 2.0f * 3.14159265f / 0.3f);
    EXPECT_NEAR(EaseEvaluate(Ease::OutElastic, 0.5f, tall), expected, 1e-5f);
}

TEST(Ease, ProgressOutsideZeroToOneIsClamped) {
    EXPECT_EQ(EaseEvaluate(Ease::OutBack, -0.5f), 0.0f);
    // Without the clamp, InBack at 1.5 would be about 5.29.
    EXPECT_EQ(EaseEvaluate(Ease::InBack, 1.5f), 1.0f);
    // Comparisons with NaN are false, so it can slip through a clamp made of two comparisons; here
    // it has to count as the start.
    EXPECT_EQ(EaseEvaluate(Ease::OutQuad, std::nanf("")), 0.0f);
}

TEST(Ease, EasedValueInterpolatesBetweenEnds) {
    // The bow squeeze at half charge: OutQuad(0.5) = 0.75 of the way from 1 to 0.8.
    EXPECT_NEAR(Engine::EasedValue(1.0f, 0.8f, 0.5f, Ease::OutQuad), 0.85f, 1e-6f);
    // Computing 0.1 + (0.7 − 0.1) in floats may miss 0.7 by a rounding step, so exact equality
    // asks for the end value itself.
    EXPECT_EQ(Engine::EasedValue(0.1f, 0.7f, 1.0f, Ease::InOutSine), 0.7f);
    EXPECT_EQ(Engine::EasedValue(0.1f, 0.7f, 2.0f, Ease::OutBack), 0.7f);
    glm::vec3 mid = Engine::EasedValue(glm::vec3(0.0f), glm::vec3(2.0f, 4.0f, -2.0f), 0.5f, Ease::InQuad);
    EXPECT_NEAR(mid.y, 1.0f, 1e-6f);
}

TEST(Ease, MembersAreNamedForContent) {
    EXPECT_EQ(Engine::EnumFromName<Ease>("OutBack"), Ease::OutBack);
    EXPECT_EQ(Engine::EnumFromName<Ease>("InOutSine"), Ease::InOutSine);
    EXPECT_EQ(std::string(Engine::EnumName(Ease::InQuad)), "InQuad");
    // Ten families with In, Out and InOut forms, plus Linear, make 31. A new curve has to raise
    // this number.
    EXPECT_EQ(Engine::EnumTable<Ease>::Entries().size(), 31u);
    // An unknown name yields an empty result and not a default curve, so a typo in content can be
    // noticed.
    EXPECT_FALSE(Engine::EnumFromName<Ease>("OutWobble").has_value());
}

}  // namespace
