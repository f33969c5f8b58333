// LogQuaternion: the walker's rotation vector (axis × a quarter of the shorter-arc angle), its
// read-back as an angle and axis, and its arithmetic.

#include <limits>

#include "RagdollMathSupport.h"
#include "game/ragdoll/LogQuaternion.h"

namespace {

using PIDMethod::LogQuaternion;
using namespace RagdollTest;

constexpr float kPi = 3.1415927f;

TEST(LogQuaternion, InnerIsTheAxisTimesAQuarterOfTheShorterArc) {
    struct Case {
        const char* name;
        glm::quat q;
        glm::vec3 expected;
    };
    const Case cases[] = {
        {"identity", glm::quat(1, 0, 0, 0), {0, 0, 0}},
        {"90 about x", Rot(90, X), X * (kPi / 8)},
        {"-60 about y", Rot(-60, Y), Y * (-kPi / 12)},
        {"120 about a diagonal", Rot(120, {1, 1, 1}), glm::normalize(glm::vec3(1, 1, 1)) * (kPi / 6)},
        {"180 about z", Rot(180, Z), Z * (kPi / 4)},
        // 270° one way is 90° the other: w is negative and the shorter arc wins.
        {"270 about x", Rot(270, X), X * (-kPi / 8)},
        {"350 about y", Rot(350, Y), Y * (-kPi / 72)},
        {"negated 40 about z", -Rot(40, Z), Z * (kPi / 18)},
        {"not normalised", Rot(90, X) * 3.0f, X * (kPi / 8)},
        {"zero quaternion counts as identity", glm::quat(0, 0, 0, 0), {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Near(LogQuaternion(c.q).inner, c.expected));
    }
}

TEST(LogQuaternion, NegativeWAndItsNegationAgree) {
    for (float degrees : {181.0f, 200.0f, 270.0f, 359.0f}) {
        for (glm::vec3 axis : {X, Y, glm::vec3(0.3f, -0.5f, 0.8f)}) {
            glm::quat q = Rot(degrees, axis);
            ASSERT_LT(q.w, 0.0f);
            EXPECT_TRUE(Near(LogQuaternion(q).inner, LogQuaternion(-q).inner)) << degrees << " about " << ToString(axis);
        }
    }
}

TEST(LogQuaternion, TinyRotationsStayFinite) {
    for (float degrees : {1e-6f, 1e-4f, 1e-2f, -1e-3f}) {
        glm::vec3 inner = LogQuaternion(Rot(degrees, X)).inner;
        EXPECT_TRUE(Finite(inner)) << degrees;
        EXPECT_NEAR(inner.x, degrees * Engine::Math::kDeg2Rad / 4, 1e-3f) << degrees;
        float angle = -1;
        glm::vec3 axis{-1};
        LogQuaternion(Rot(degrees, X)).ToAngleAxis(angle, axis);
        EXPECT_TRUE(Finite(axis) && std::isfinite(angle)) << degrees;
    }
    // w a hair above 1 in a slightly unnormalised input must not reach acos out of range.
    glm::quat nearlyIdentity(1.0000001f, 1e-8f, 0.0f, 0.0f);
    EXPECT_TRUE(Finite(LogQuaternion(nearlyIdentity).inner));
}

TEST(LogQuaternionThetaAxis, ReportsSignedHalfAngleAndUnitAxis) {
    struct Case {
        const char* name;
        glm::quat q;
        float theta;
        glm::vec3 axis;
    };
    const Case cases[] = {
        {"identity", glm::quat(1, 0, 0, 0), 0, {0, 0, 0}},
        {"-identity", glm::quat(-1, 0, 0, 0), 0, {0, 0, 0}},  // theta π folds to 0, no axis
        {"90 about y", Rot(90, Y), kPi / 4, Y},
        {"180 about x", Rot(180, X), kPi / 2, X},
        {"300 about z", Rot(300, Z), -kPi / 6, Z},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float theta = -100;
        glm::vec3 axis{-100};
        LogQuaternion::QuaternionToThetaAxis(c.q, theta, axis);
        EXPECT_NEAR(theta, c.theta, 1e-6f);
        EXPECT_TRUE(Near(axis, c.axis));
    }
}

TEST(LogQuaternionAngleAxis, ReportsHalfTheBuiltRotationInDegrees) {
    struct Case {
        float degrees;
        glm::vec3 axis;
        float angle;          // what ToAngleAxis reports
        glm::vec3 reportedAxis;
    };
    const Case cases[] = {
        {90, X, 45, X},
        {30, glm::normalize(glm::vec3(1, 2, 2)), 15, glm::normalize(glm::vec3(1, 2, 2))},
        {180, Y, 90, Y},
        {-100, Z, 50, -Z},
        {300, Z, 30, -Z},  // the shorter arc: 60° the other way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.degrees) + " about " + ToString(c.axis));
        LogQuaternion log(Rot(c.degrees, c.axis));
        float angle = 0;
        glm::vec3 axis{0};
        log.ToAngleAxis(angle, axis);
        EXPECT_NEAR(angle, c.angle, 1e-3f);
        EXPECT_TRUE(Near(axis, c.reportedAxis));
        // Back to a rotation: half of the one it was built from, about the same axis.
        EXPECT_NEAR(Engine::Math::Angle(log.ToQuaternion(), Rot(c.angle, c.reportedAxis)), 0.0f, 0.05f);
    }
}

TEST(LogQuaternionAngleAxis, ZeroAndTinyValuesHaveNoAxis) {
    float angle = -1;
    glm::vec3 axis{-1};
    LogQuaternion().ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, glm::vec3(0));
    EXPECT_EQ(LogQuaternion().ToQuaternion(), glm::quat(1, 0, 0, 0));

    // Below the 1e-5 axis threshold the angle is still reported, the axis is not.
    LogQuaternion::FromInner({1e-6f, 0, 0}).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 2e-6f * 57.29578f, 1e-9f);
    EXPECT_EQ(axis, glm::vec3(0));
    EXPECT_EQ(LogQuaternion::FromInner({1e-6f, 0, 0}).ToQuaternion(), glm::quat(1, 0, 0, 0));
}

TEST(LogQuaternionArithmetic, WorksComponentWiseOnInner) {
    LogQuaternion a = LogQuaternion::FromInner({1, 2, 3});
    LogQuaternion b = LogQuaternion::FromInner({0.5f, -1, 4});
    EXPECT_EQ((a + b).inner, glm::vec3(1.5f, 1, 7));
    EXPECT_EQ((a - b).inner, glm::vec3(0.5f, 3, -1));
    EXPECT_EQ((a * 2.0f).inner, glm::vec3(2, 4, 6));
    EXPECT_EQ((2.0f * a).inner, glm::vec3(2, 4, 6));
    EXPECT_EQ((a / 4.0f).inner, glm::vec3(0.25f, 0.5f, 0.75f));
}

}  // namespace
