// AnimationCurve: Hermite evaluation between keys, clamping outside them, the linear and flat
// constructors the game's defaults use, and reading / writing through Describe.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/AnimationCurve.h"
#include "engine/resources/Fields.h"

namespace {

using Engine::AnimationCurve;
using Engine::Keyframe;

TEST(AnimationCurve, LinearCurveIsExactlyLinearAndClampedOutside) {
    AnimationCurve curve = AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 1.0f}) EXPECT_NEAR(curve.Evaluate(t), t, 1e-6f) << "t " << t;
    EXPECT_EQ(curve.Evaluate(-3.0f), 0.0f);
    EXPECT_EQ(curve.Evaluate(7.0f), 1.0f);

    AnimationCurve falling = AnimationCurve::Linear(2.0f, 10.0f, 4.0f, 6.0f);
    EXPECT_NEAR(falling.Evaluate(3.0f), 8.0f, 1e-5f);
    EXPECT_NEAR(falling.Evaluate(3.5f), 7.0f, 1e-5f);
}

TEST(AnimationCurve, FlatKeysEaseInAndOutWithTheSmoothstepShape) {
    AnimationCurve pulse = AnimationCurve::Flat({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}});
    struct Case { float t, expected; };
    // Between flat keys the Hermite basis reduces to 3s² − 2s³.
    for (Case c : {Case{0.0f, 0.0f}, {0.125f, 0.15625f}, {0.25f, 0.5f}, {0.5f, 1.0f}, {0.75f, 0.5f},
                   {0.875f, 0.15625f}, {1.0f, 0.0f}})
        EXPECT_NEAR(pulse.Evaluate(c.t), c.expected, 1e-6f) << "t " << c.t;
}

TEST(AnimationCurve, TangentsScaleWithTheSegmentLength) {
    // A segment from (0, 0) to (2, 0) leaving with slope 1 and arriving flat: at s = 0.5 the
    // out-tangent term is h10 · span · slope = 0.125 · 2 · 1.
    AnimationCurve curve({{0.0f, 0.0f, 0.0f, 1.0f}, {2.0f, 0.0f, 0.0f, 0.0f}});
    EXPECT_NEAR(curve.Evaluate(1.0f), 0.25f, 1e-6f);
}

TEST(AnimationCurve, EdgeCasesOfTheKeyList) {
    EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0.0f);

    AnimationCurve single({{1.0f, 4.0f, 0.0f, 0.0f}});
    EXPECT_EQ(single.Evaluate(0.0f), 4.0f);
    EXPECT_EQ(single.Evaluate(2.0f), 4.0f);

    AnimationCurve unordered({{1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}});
    EXPECT_EQ(unordered.keys().front().time, 0.0f);
    EXPECT_NEAR(unordered.Evaluate(0.5f), 0.5f, 1e-6f);

    // Two keys at one time make a step; evaluating there or around it must not divide by zero.
    AnimationCurve step({{0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.0f, 0.0f},
                         {1.0f, 1.0f, 0.0f, 0.0f}});
    EXPECT_EQ(step.Evaluate(0.25f), 0.0f);
    EXPECT_EQ(step.Evaluate(0.75f), 1.0f);
    EXPECT_TRUE(std::isfinite(step.Evaluate(0.5f)));
}

TEST(AnimationCurve, ReadsAndWritesItsKeysThroughDescribe) {
    Engine::Json json = {{"keys",
                          {{{"time", 1.0}, {"value", 2.0}, {"inTangent", 0.5}, {"outTangent", 0.25}},
                           {{"time", 0.0}, {"value", 1.0}}}}};
    std::vector<Engine::FieldError> errors;
    Engine::FieldContext context;
    AnimationCurve curve = AnimationCurve::Linear(0.0f, 5.0f, 1.0f, 5.0f);
    ASSERT_TRUE(Engine::Fields::ReadValue(json, curve, errors, context, "/curve"));
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(curve.keys().size(), 2u);
    EXPECT_EQ(curve.keys()[0].time, 0.0f);  // sorted on reading
    EXPECT_EQ(curve.keys()[0].inTangent, 0.0f);
    EXPECT_EQ(curve.keys()[1].outTangent, 0.25f);

    Engine::Json written = Engine::Fields::WriteValue(curve, context);
    EXPECT_EQ(written["keys"][1]["value"], 2.0);
    EXPECT_EQ(written["keys"][1]["inTangent"], 0.5);

    Engine::Json bad = {{"keys", {{{"time", "soon"}}}}};
    errors.clear();
    EXPECT_FALSE(Engine::Fields::ReadValue(bad, curve, errors, context, "/curve"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].path, "/curve/keys/0/time");
}

}  // namespace
