// PidControllerQ: the walker's joint PID on LogQuaternion errors, returning axis × degrees.

#include <vector>

#include "RagdollMathSupport.h"
#include "game/ragdoll/PidControllerQ.h"

namespace {

using PIDMethod::PidControllerQ;
using PIDMethod::PidSettings;
using namespace RagdollTest;

// The expected numbers depend on this step: on a first step an error e adds e · 0.5 · 0.02 to the
// integral, and a change of error is multiplied by 1 / 0.02 = 50 for the derivative.
constexpr float kDt = 0.02f;
const glm::quat kIdentity(1, 0, 0, 0);

// Callers keep the result in a named variable because the controller refers to it instead of
// copying it, as the address check in the SetSettings test shows. It has to outlive the
// controller.
PidSettings Gains(float kp, float ki, float kd) {
    PidSettings gains;
    gains.kp = kp;
    gains.ki = ki;
    gains.kd = kd;
    return gains;
}

TEST(PidControllerQUpdate, ProportionalOutputIsHalfTheErrorAngleTimesKp) {
    struct Case {
        const char* name;
        glm::quat now;
        glm::quat target;
        glm::vec3 expected;
    };
    const Case cases[] = {
        {"90 about x from rest", kIdentity, Rot(90, X), {2250, 0, 0}},
        {"30 to 120 about x", Rot(30, X), Rot(120, X), {2250, 0, 0}},
        {"-40 about z", kIdentity, Rot(-40, Z), {0, 0, -1000}},
        {"the shorter way round", kIdentity, Rot(350, Y), {0, -250, 0}},
        // The error is world-space, target · now⁻¹: 90° about world x although the joint is turned.
        {"world-space error", Rot(90, Y), Rot(90, X) * Rot(90, Y), {2250, 0, 0}},
        {"no error", Rot(25, Z), Rot(25, Z), {0, 0, 0}},
    };
    // With ki and kd at zero only kp counts: a 90° error is reported as 45, and 50 · 45 = 2250.
    // 350° about y is −10° the short way, so 50 · −5 = −250.
    const PidSettings gains = Gains(50, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PidControllerQ pid(gains);
        EXPECT_TRUE(Near(pid.Update(c.now, c.target, kDt), c.expected, 1e-4f));
    }
}

TEST(PidControllerQUpdate, IntegralBeforeStepTrapezoidAndErrorDerivative) {
    const PidSettings gains = Gains(100, 10, 10);
    PidControllerQ pid(gains);
    struct Step {
        float degrees;          // target about x, joint at rest
        float expectedOut;      // x component, degrees-scaled
        float expectedErrorSum; // x component of errorSum.inner
    };
    // Step 2 adds 10 · 0.0039269908, the sum from before the step, which is 4.5 in degrees. Step 3
    // is 2250 + 13.5 − 11250, the last term being 10 · (π/16 − π/8) / 0.02 in degrees.
    const Step steps[] = {
        {90, 4500.0000f, 0.0039269908f},  // no derivative on the first step
        {90, 4504.5000f, 0.011780972f},
        {45, -8986.5001f, 0.017671459f},  // the derivative follows the error's jump
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.degrees);
        glm::vec3 out = pid.Update(kIdentity, Rot(s.degrees, X), kDt);
        EXPECT_TRUE(Near(out, X * s.expectedOut, 1e-5f));
        // Read after Update, so it already holds this step's trapezoid, which the output above did
        // not use yet.
        EXPECT_NEAR(pid.errorSum().inner.x, s.expectedErrorSum, 1e-7f);
    }
    EXPECT_FALSE(pid.firstCall());
}

TEST(PidControllerQUpdate, TinyOutputsGiveNoTorque) {
    // 10° of error is 0.0436 in LogQuaternion units: kp 1e-4 keeps the output under the 1e-5
    // axis threshold, kp 1e-3 does not.
    const PidSettings quiet = Gains(1e-4f, 0, 0);
    PidControllerQ below(quiet);
    EXPECT_EQ(below.Update(kIdentity, Rot(10, X), kDt), glm::vec3(0));
    const PidSettings audible = Gains(1e-3f, 0, 0);
    PidControllerQ above(audible);
    EXPECT_TRUE(Near(above.Update(kIdentity, Rot(10, X), kDt), X * 0.005f, 1e-4f));
}

TEST(PidControllerQUpdate, NoDerivativeWithoutAPositiveStep) {
    const PidSettings gains = Gains(100, 0, 10);
    for (float dt : {0.0f, -0.02f}) {
        PidControllerQ pid(gains);
        // This step stores a 90° error, so the next one has something to differentiate against and
        // only its dt can switch the derivative off.
        pid.Update(kIdentity, Rot(90, X), kDt);
        glm::vec3 out = pid.Update(kIdentity, Rot(45, X), dt);
        EXPECT_TRUE(Finite(out)) << dt;
        EXPECT_TRUE(Near(out, X * 2250.0f, 1e-4f)) << dt;  // 100 · 45 / 2
    }
}

TEST(PidControllerQResetError, ForgetsHistorySoTheNextStepIsAFirstStep) {
    const PidSettings gains = Gains(100, 10, 10);
    PidControllerQ pid(gains);
    // The history is built about z and y on purpose: anything left after the reset would show up
    // beside the pure x result expected below.
    pid.Update(kIdentity, Rot(30, Z), kDt);
    pid.Update(kIdentity, Rot(60, Y), kDt);
    pid.ResetError();
    EXPECT_TRUE(pid.firstCall());
    EXPECT_EQ(pid.errorSum().inner, glm::vec3(0));
    EXPECT_EQ(pid.prevError().inner, glm::vec3(0));
    EXPECT_TRUE(Near(pid.Update(kIdentity, Rot(90, X), kDt), X * 4500.0f, 1e-5f));
    EXPECT_NEAR(pid.errorSum().inner.x, 0.0039269908f, 1e-7f);
}

TEST(PidControllerQSetSettings, LaterStepsUseTheNewGains) {
    const PidSettings soft = Gains(50, 0, 0);
    const PidSettings stiff = Gains(200, 0, 0);
    PidControllerQ pid(soft);
    EXPECT_TRUE(Near(pid.Update(kIdentity, Rot(90, X), kDt), X * 2250.0f, 1e-4f));
    pid.SetSettings(stiff);
    EXPECT_EQ(&pid.settings(), &stiff);
    // The earlier step leaves history behind, but with ki and kd at zero only the new kp matters:
    // 200 · 45 = 9000.
    EXPECT_TRUE(Near(pid.Update(kIdentity, Rot(90, X), kDt), X * 9000.0f, 1e-4f));
}

}  // namespace
