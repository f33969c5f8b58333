// The shock accumulator: staggers raise the target, the shock follows, the target decays.

#include <cmath>

#include <gtest/gtest.h>

#include "game/ragdoll/ShockAccumulator.h"

namespace {

using PIDRagdoll::ShockAccumulationSettings;
using PIDRagdoll::ShockAccumulator;

// Recovery and the follow rates are per second, so one step applies 0.02 of them. With the default
// settings a stagger adds a fifth of its size to the target: 30 gives 6, 10 gives 2.
constexpr float kDt = 0.02f;

// A step moves the shock first, takes exp(−shock) from the new value and only then shrinks the
// target. So the first step ends with the shock at 6 and the target already at 5.64, which becomes
// the shock of the next step.
TEST(ShockAccumulator, DefaultHitAt30SetsShock6AndTheTargetShrinks6PercentPerStep) {
    ShockAccumulationSettings s;
    ShockAccumulator a;
    a.AddStagger(s, 30.0f);
    EXPECT_FLOAT_EQ(a.targetValue, 6.0f);
    EXPECT_FLOAT_EQ(a.value, 0.0f) << "the shock moves only when stepped";
    float strength = a.Step(s, kDt);
    EXPECT_FLOAT_EQ(a.value, 6.0f);
    EXPECT_NEAR(strength, std::exp(-6.0f), 1e-6f);
    EXPECT_FLOAT_EQ(a.targetValue, 6.0f * 0.94f);
    float previous = a.targetValue;
    for (int i = 0; i < 5; ++i) {
        a.Step(s, kDt);
        EXPECT_NEAR(a.targetValue, previous * 0.94f, 1e-5f) << "step " << i;
        EXPECT_FLOAT_EQ(a.value, previous) << "with no rates the shock jumps to the target";
        previous = a.targetValue;
    }
    EXPECT_FLOAT_EQ(ShockAccumulator{}.Step(s, kDt), 1.0f) << "no shock, full strength";
}

// The cap acts when a stagger is added: 6 + 6 = 12 is held at 5. Once it is lifted, the next hit
// builds on the capped value, 5 + 6 = 11.
TEST(ShockAccumulator, MaxShockCapsTheTarget) {
    ShockAccumulationSettings s;
    s.maxShock = 5.0f;
    ShockAccumulator a;
    a.AddStagger(s, 30.0f);
    a.AddStagger(s, 30.0f);
    EXPECT_FLOAT_EQ(a.targetValue, 5.0f);
    s.maxShock = 0.0f;
    a.AddStagger(s, 30.0f);
    EXPECT_FLOAT_EQ(a.targetValue, 11.0f) << "0 means no cap";
}

// The second hit raises the target from 2 to 3 but keeps the longer hold: 0.3 s left against its
// own 0.1 s.
TEST(ShockAccumulator, HoldKeepsTheTargetAndALaterShorterHoldDoesNotShortenIt) {
    ShockAccumulationSettings s;
    s.holdDuration = 0.5f;
    ShockAccumulator a;
    a.AddStagger(s, 10.0f);
    for (int i = 0; i < 10; ++i) a.Step(s, kDt);   // 0.2 s into the hold
    s.holdDuration = 0.1f;
    a.AddStagger(s, 5.0f);
    EXPECT_NEAR(a.holdTimer, 0.3f, 1e-4f);
    int stepsHeld = 0;
    // Exact comparison works because a held target is not scaled at all. The limit of 100 ends the
    // loop if the target never decays.
    while (a.targetValue == 3.0f && stepsHeld < 100) {
        a.Step(s, kDt);
        ++stepsHeld;
    }
    // 0.3 s of hold left = 15 steps, then one more step whose timer check finds it run out.
    EXPECT_NEAR(stepsHeld, 16, 1);
    EXPECT_LT(a.targetValue, 3.0f);
}

// A rate of 0 means no limit. A fall rate of 25 allows 25 · 0.02 = 0.5 per step, so 2 drops to
// 1.5, while 0.2 stops at the target 0 instead of passing it.
TEST(ShockAccumulator, RatesLimitHowFastTheShockFollows) {
    struct Case {
        float riseRate, fallRate;
        float afterRise;   ///< shock one step after a stagger to target 2
        float afterFall;   ///< shock one step after the target is dropped to 0 from there
    };
    for (Case c : {Case{0.0f, 0.0f, 2.0f, 0.0f}, Case{10.0f, 0.0f, 0.2f, 0.0f}, Case{0.0f, 25.0f, 2.0f, 1.5f},
                   Case{10.0f, 25.0f, 0.2f, 0.0f}}) {
        ShockAccumulationSettings s;
        s.riseRate = c.riseRate;
        s.fallRate = c.fallRate;
        s.recovery = 0.0f;
        ShockAccumulator a;
        a.AddStagger(s, 10.0f);
        float strength = a.Step(s, kDt);
        EXPECT_NEAR(a.value, c.afterRise, 1e-5f) << "rise " << c.riseRate;
        EXPECT_NEAR(strength, std::exp(-c.afterRise), 1e-5f) << "strength from the new shock";
        a.targetValue = 0.0f;
        a.Step(s, kDt);
        EXPECT_NEAR(a.value, c.afterFall, 1e-5f) << "rise " << c.riseRate << " fall " << c.fallRate;
    }
}

// The exponent is factor · shock = 0.5 · 2 = 1. The strength is taken before the target vanishes,
// so the hit still weakens this one step.
TEST(ShockAccumulator, FactorSetsTheSteepnessAndRecoveryIsClampedToOneStep) {
    ShockAccumulationSettings s;
    s.factor = 0.5f;
    s.recovery = 100.0f;   // 1 − 100 · 0.02 < 0: clamped to 0, the target vanishes at once
    ShockAccumulator a;
    a.AddStagger(s, 10.0f);
    EXPECT_NEAR(a.Step(s, kDt), std::exp(-1.0f), 1e-6f);
    EXPECT_FLOAT_EQ(a.targetValue, 0.0f);
}

}  // namespace
