// PidControllerRotation: the standing pose's rotational PID — its rotation-vector error, the
// trapezoid integral with leak and anti-windup, and the derivative of the error.

#include <vector>

#include "RagdollMathSupport.h"
#include "game/ragdoll/PidControllerRotation.h"

namespace {

using PIDRagdoll::PidControllerRotation;
using PIDRagdoll::PidSettings;
using namespace RagdollTest;

constexpr float kPi = 3.1415927f;
constexpr float kDt = 0.02f;
const glm::quat kIdentity(1, 0, 0, 0);

TEST(PidControllerRotationLog, GivesTheShorterArcRotationVector) {
    struct Case {
        const char* name;
        glm::quat q;
        glm::vec3 expected;
    };
    const Case cases[] = {
        {"identity", kIdentity, {0, 0, 0}},
        {"-identity has no axis part", glm::quat(-1, 0, 0, 0), {0, 0, 0}},
        {"90 about y", Rot(90, Y), Y * (kPi / 2)},
        {"-45 about x", Rot(-45, X), X * (-kPi / 4)},
        {"120 about a diagonal", Rot(120, {1, -1, 1}), glm::normalize(glm::vec3(1, -1, 1)) * (2 * kPi / 3)},
        {"190 about y turns the short way", Rot(190, Y), Y * (-170 * Engine::Math::kDeg2Rad)},
        {"negated 30 about z", -Rot(30, Z), Z * (kPi / 6)},
        // Exactly half a turn maps to −π: the range is [−π, π).
        {"180 about x", Rot(180, X), X * -kPi},
        {"w beyond 1 is clamped", glm::quat(1.5f, 0.001f, 0, 0), {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glm::vec3 v = PidControllerRotation::Log(c.q);
        EXPECT_TRUE(Finite(v));
        EXPECT_TRUE(Near(v, c.expected));
    }
}

TEST(PidControllerRotationLog, TinyRotationsStayFinite) {
    for (float degrees : {1e-6f, 1e-3f, 0.1f}) {
        glm::vec3 v = PidControllerRotation::Log(Rot(degrees, Z));
        EXPECT_TRUE(Finite(v)) << degrees;
        EXPECT_NEAR(v.z, degrees * Engine::Math::kDeg2Rad, 1e-3f) << degrees;
    }
}

struct Step {
    glm::quat goal;
    glm::vec3 expectedOut;
    glm::vec3 expectedESum;
};

/// Runs steps towards goals about y from an identity bone and checks every output and integral.
void ExpectSteps(PidControllerRotation& pid, const std::vector<Step>& steps, float outputCoeff = 1.0f,
                 float backCalculationTt = 0.0f) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        glm::vec3 out = pid.Update(kIdentity, steps[i].goal, kDt, outputCoeff, backCalculationTt);
        EXPECT_TRUE(Near(out, steps[i].expectedOut));
        EXPECT_TRUE(Near(pid.eSum(), steps[i].expectedESum));
    }
}

TEST(PidControllerRotationUpdate, ProportionalIntegralBeforeStepAndErrorDerivative) {
    PidSettings gains;  // kp 100, ki 10, kd 10, no leak
    PidControllerRotation pid(gains, kIdentity);
    // Step 1 has no derivative and a trapezoid from a previous error of zero; step 3's jump of the
    // goal shows the derivative acts on the error.
    ExpectSteps(pid, {
                         {Rot(90, Y), Y * 157.07963f, Y * 0.015707963f},
                         {Rot(90, Y), Y * 157.23671f, Y * 0.047123890f},
                         {Rot(45, Y), Y * -313.68803f, Y * 0.070685835f},
                         {Rot(45, Y), Y * 79.246675f, Y * 0.086393798f},
                     });
    EXPECT_TRUE(pid.started());
    EXPECT_TRUE(Near(pid.prevE(), Y * (kPi / 4)));
}

TEST(PidControllerRotationUpdate, LeakShrinksTheOldIntegral) {
    PidSettings gains;
    gains.eSumDecay = 10;  // leak 1 − 10 · 0.02 = 0.8 per step
    PidControllerRotation pid(gains, kIdentity);
    ExpectSteps(pid, {
                         {Rot(90, Y), Y * 157.07963f, Y * 0.015707963f},
                         {Rot(90, Y), Y * 157.23671f, Y * 0.043982297f},
                         {Rot(90, Y), Y * 157.51946f, Y * 0.066601764f},
                     });
}

TEST(PidControllerRotationUpdate, LeakOfAWholeStepOrMoreKeepsOnlyTheNewTrapezoid) {
    for (float decay : {50.0f, 1000.0f}) {
        PidSettings gains;
        gains.eSumDecay = decay;
        PidControllerRotation pid(gains, kIdentity);
        pid.Update(kIdentity, Rot(90, Y), kDt, 1, 0);
        pid.Update(kIdentity, Rot(90, Y), kDt, 1, 0);
        EXPECT_TRUE(Near(pid.eSum(), Y * (kPi / 2 * 0.02f))) << decay;  // (e + prevE) · 0.5 · dt
    }
    PidSettings negative;
    negative.eSumDecay = -5;  // no leak, never growth
    PidControllerRotation pid(negative, kIdentity);
    pid.Update(kIdentity, Rot(90, Y), kDt, 1, 0);
    pid.Update(kIdentity, Rot(90, Y), kDt, 1, 0);
    EXPECT_TRUE(Near(pid.eSum(), Y * 0.047123890f));
}

TEST(PidControllerRotationUpdate, BackCalculationBleedsTheUnappliedShareFromTheIntegral) {
    PidSettings gains;
    PidControllerRotation pid(gains, kIdentity);
    // Half the output applied, Tt 0.1: eSum −= out · 0.5 · 0.02 / (10 · 0.1).
    ExpectSteps(pid,
                {
                    {Rot(90, Y), Y * 157.07963f, Y * -1.5550884f},
                    {Rot(90, Y), Y * 141.52875f, Y * -2.9389599f},
                },
                0.5f, 0.1f);

    // Full application, or no integral gain, turns the correction off.
    PidControllerRotation applied(gains, kIdentity);
    applied.Update(kIdentity, Rot(90, Y), kDt, 1.0f, 0.1f);
    EXPECT_TRUE(Near(applied.eSum(), Y * 0.015707963f));
    PidSettings noIntegral;
    noIntegral.ki = 0;
    PidControllerRotation proportional(noIntegral, kIdentity);
    proportional.Update(kIdentity, Rot(90, Y), kDt, 0.5f, 0.1f);
    EXPECT_TRUE(Near(proportional.eSum(), Y * 0.015707963f));
}

TEST(PidControllerRotationUpdate, NoDerivativeWithoutAPositiveStep) {
    PidSettings gains;
    PidControllerRotation pid(gains, kIdentity);
    pid.Update(kIdentity, Rot(90, Y), kDt, 1, 0);
    for (float dt : {0.0f, -0.02f}) {
        glm::vec3 before = pid.eSum();
        glm::vec3 out = pid.Update(kIdentity, Rot(45, Y), dt, 1, 0);
        EXPECT_TRUE(Finite(out)) << dt;
        EXPECT_TRUE(Near(out, Y * (100 * kPi / 4) + 10.0f * before)) << dt;
    }
}

TEST(PidControllerRotationUpdate, ErrorIsGoalTimesNaturalOffsetTimesInverseCurrent) {
    PidSettings gains;
    gains.ki = 0;
    gains.kd = 0;
    // The bone must sit 90° about x inside a goal frame turned 90° about y, and it is at the
    // frame's own orientation: what is missing is 90° about the frame's x axis, which is world −z.
    // (The other orders of the product would give x.)
    PidControllerRotation pid(gains, Rot(90, X));
    EXPECT_TRUE(Near(pid.Update(Rot(90, Y), Rot(90, Y), kDt, 1, 0), -Z * (100 * kPi / 2), 1e-4f));
}

TEST(PidControllerRotationUpdate, AtTheNaturalPoseOnlyHistoryActs) {
    PidSettings gains;
    const glm::quat localToNatural = Rot(20, X);
    PidControllerRotation pid(gains, localToNatural);
    pid.Update(Rot(-10, X), kIdentity, kDt, 1, 0);  // 30° short of the natural pose
    ASSERT_TRUE(Near(pid.prevE(), X * (30 * Engine::Math::kDeg2Rad)));
    const glm::vec3 prevE = pid.prevE();
    const glm::vec3 eSum = pid.eSum();
    glm::vec3 out = pid.Update(localToNatural, kIdentity, kDt, 1, 0);
    EXPECT_EQ(pid.prevE(), glm::vec3(0));
    EXPECT_TRUE(Near(out, 10.0f * eSum + 10.0f * (-prevE) / kDt, 1e-4f));
}

TEST(PidControllerRotationReset, ForgetsHistorySoTheNextStepIsAFirstStep) {
    PidSettings gains;
    PidControllerRotation pid(gains, kIdentity);
    pid.Update(kIdentity, Rot(45, Y), kDt, 1, 0);
    pid.Update(kIdentity, Rot(10, X), kDt, 1, 0);
    pid.Reset();
    EXPECT_FALSE(pid.started());
    EXPECT_EQ(pid.eSum(), glm::vec3(0));
    EXPECT_EQ(pid.prevE(), glm::vec3(0));
    // Same as the first step of a new controller: no integral, no derivative kick.
    ExpectSteps(pid, {{Rot(90, Y), Y * 157.07963f, Y * 0.015707963f}});
}

TEST(PidControllerRotationUpdate, SharedGainsAreReadEveryStep) {
    PidSettings gains;
    gains.ki = 0;
    gains.kd = 0;
    PidControllerRotation a(gains, kIdentity);
    PidControllerRotation b(gains, kIdentity);
    EXPECT_TRUE(Near(a.Update(kIdentity, Rot(90, Y), kDt, 1, 0), Y * (100 * kPi / 2)));
    gains.kp = 50;
    EXPECT_TRUE(Near(b.Update(kIdentity, Rot(90, Y), kDt, 1, 0), Y * (50 * kPi / 2)));
    EXPECT_EQ(&a.settings(), &b.settings());
}

}  // namespace
