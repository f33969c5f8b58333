// Math: rotations in the game's conventions (+Z forward, +Y up, degrees, Euler z then x then y)
// and the scalar and vector helpers.

#include <cmath>
#include <limits>

#include "CoreTestSupport.h"

namespace {

using namespace Engine;
using CoreTest::ToString;

// Unit axes, used both as rotation axes and as probes: q * Z is where a rotation points its
// forward direction.
const glm::vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};

// Dividing by a zero length gives NaN or infinity. The degenerate cases check this first, so that
// such a result is reported as itself and not as a puzzling mismatch.
bool Finite(const glm::quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

TEST(MathAngleAxis, RotatesByDegreesAboutTheNormalisedAxis) {
    struct Case {
        float degrees;
        glm::vec3 axis;
        glm::vec3 input;
        glm::vec3 expected;
    };
    // The quarter turns fix the sign of rotation: a positive turn about Y takes Z to X and X to
    // -Z, and one about X takes Y to Z. The half and full turns and the negative angle follow from
    // that.
    const Case cases[] = {
        {90, Y, X, -Z},
        {90, Y, Z, X},
        {90, X, Y, Z},
        {90, X, Z, -Y},
        {90, Z, X, Y},
        {180, Y, X, -X},
        {-90, Y, X, Z},
        {360, X, Y, Y},
        {90, {0, 5, 0}, X, -Z},  // the axis is normalised
        {120, {1, 1, 1}, X, Y},  // a third of a turn about the diagonal cycles the axes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.degrees) + " about " + ToString(c.axis));
        glm::quat q = Math::AngleAxis(c.degrees, c.axis);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f);
        EXPECT_VEC3_NEAR(q * c.input, c.expected, 1e-5f);
    }
    // A zero axis has no direction to normalise, so the result must be exactly the identity,
    // whatever the angle.
    EXPECT_QUAT_NEAR(Math::AngleAxis(45, glm::vec3(0)), Math::kIdentity, 0.0f);
}

TEST(MathEuler, AppliesZThenXThenYAboutTheWorldAxes) {
    const glm::vec3 angles[] = {{30, 0, 0}, {0, 40, 0}, {0, 0, 50}, {30, 40, 50}, {-80, 170, 10}, {10, -100, 250}};
    for (glm::vec3 e : angles) {
        SCOPED_TRACE(ToString(e));
        // In a quaternion product the rightmost factor acts first, so this applies z, then x, then
        // y. Swapping factors would still pass for the single-axis rows but fail for rows such as
        // (30, 40, 50).
        glm::quat expected = Math::AngleAxis(e.y, Y) * Math::AngleAxis(e.x, X) * Math::AngleAxis(e.z, Z);
        EXPECT_QUAT_NEAR(Math::Euler(e.x, e.y, e.z), expected, 1e-3f);
        EXPECT_QUAT_NEAR(Math::Euler(e), expected, 1e-3f);
    }
    // Roll first: the right axis rolls up, then the pitch and yaw carry it.
    glm::quat q = Math::Euler(90, 90, 90);
    // z 90: X -> Y; x 90: Y -> Z; y 90: Z -> X.
    EXPECT_VEC3_NEAR(q * X, X, 1e-5f);
}

TEST(MathEuler, ToEulerRoundTripsAwayFromGimbalLock) {
    std::vector<glm::vec3> angles;
    // Pitch stays within 80 degrees of level. Past 90 degrees the same rotation also has a triple
    // with a smaller pitch, so the angles could come back different although the rotation is
    // right.
    for (float x : {0.0f, 15.0f, 45.0f, 80.0f, 280.0f, 315.0f, 350.0f})
        for (float y : {0.0f, 30.0f, 135.0f, 200.0f, 359.0f})
            for (float z : {0.0f, 10.0f, 90.0f, 179.0f, 270.0f}) angles.push_back({x, y, z});
    for (glm::vec3 e : angles) {
        SCOPED_TRACE(ToString(e));
        glm::vec3 back = Math::ToEuler(Math::Euler(e));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            // The range is half open: a full turn must come back as 0, not 360.
            EXPECT_LT(back[i], 360.0f);
            // Compares around the circle. An angle of 0 that comes back as 359.99 is 0.01 degrees
            // off, where a plain subtraction would report almost 360.
            float difference = std::abs(Math::DeltaAngle(back[i], e[i]));
            EXPECT_LT(difference, 0.05f) << "axis " << i << " came back as " << back[i];
        }
    }
}

TEST(MathEuler, NegativeAnglesComeBackInZeroTo360) {
    glm::vec3 back = Math::ToEuler(Math::Euler(-30, -45, -60));
    // Each angle is moved up by a full turn: -30 becomes 330, -45 becomes 315 and -60 becomes 300.
    EXPECT_VEC3_NEAR(back, glm::vec3(330, 315, 300), 0.05f);
}

TEST(MathEuler, AtGimbalLockToEulerStillGivesTheSameRotation) {
    // At a pitch of 90 or -90 degrees yaw and roll turn about the same vertical line, so many
    // triples describe one rotation. For (90, 30, 40) only yaw minus roll matters, which is the
    // same as a yaw of 350 with no roll.
    for (glm::vec3 e : {glm::vec3(90, 30, 40), glm::vec3(-90, 30, 40), glm::vec3(90, 0, 0), glm::vec3(270, 10, 0)}) {
        SCOPED_TRACE(ToString(e));
        glm::vec3 back = Math::ToEuler(Math::Euler(e));
        // Compares the rotations and not the angles, since the triple that comes back may differ
        // from the one put in.
        EXPECT_QUAT_NEAR(Math::Euler(back), Math::Euler(e), 0.1f);
        EXPECT_FLOAT_EQ(back.z, 0.0f) << "the roll is folded into the yaw";
    }
}

TEST(MathLookRotation, PointsForwardAlongTheDirectionWithUpAsCloseAsPossible) {
    struct Case {
        glm::vec3 forward;
        glm::vec3 up;
    };
    const Case cases[] = {
        {Z, Y}, {X, Y}, {-Z, Y}, {{1, 1, 0}, Y}, {{0.3f, -0.5f, 2}, Y}, {{3, 0, 0}, {0, 2, 0}},
        {Z, X}, {{1, 2, 3}, {-1, 0, 1}}, {{0, 0.2f, -1}, {0, 1, 0.1f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("forward " + ToString(c.forward) + " up " + ToString(c.up));
        glm::quat q = Math::LookRotation(c.forward, c.up);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
        EXPECT_VEC3_NEAR(q * Z, glm::normalize(c.forward), 1e-5f);
        // The rotated up is the requested up made perpendicular to forward.
        glm::vec3 f = glm::normalize(c.forward);
        // Takes away the part of up that lies along forward and normalises the rest. For forward
        // (1, 1, 0) and up Y that leaves (-0.5, 0.5, 0), so the expected up is about (-0.707,
        // 0.707, 0).
        glm::vec3 expectedUp = glm::normalize(c.up - f * glm::dot(c.up, f));
        EXPECT_VEC3_NEAR(q * Y, expectedUp, 1e-5f);
        EXPECT_VEC3_NEAR(q * X, glm::cross(q * Y, q * Z), 1e-5f);
    }
    // Without an up argument the result matches that for Y as up: looking along Z is the rest
    // pose, and looking along X is a yaw of 90.
    EXPECT_QUAT_NEAR(Math::LookRotation(Z), Math::kIdentity, 1e-3f);
    EXPECT_QUAT_NEAR(Math::LookRotation(X), Math::AngleAxis(90, Y), 1e-3f);
}

TEST(MathLookRotation, ForwardParallelToUpStillLooksThatWayWithAPerpendicularUp) {
    struct Case {
        glm::vec3 forward;
        glm::vec3 up;
        // The sign follows from the turn about X: +90 takes Z to -Y, so looking down is a pitch of
        // 90 and looking up is -90.
        glm::quat expected;  ///< a pitch without roll or yaw when looking straight up or down
    };
    // With up along forward nothing is left once the forward part is removed, so the usual way to
    // find the up direction fails and another one has to be chosen. The longer vectors show that
    // only direction counts, and the last row that up may also point down.
    const Case cases[] = {
        {Y, Y, Math::Euler(-90, 0, 0)},
        {-Y, Y, Math::Euler(90, 0, 0)},
        {{0, 4, 0}, {0, 1, 0}, Math::Euler(-90, 0, 0)},
        {{0, -1, 0}, {0, -3, 0}, Math::Euler(90, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("forward " + ToString(c.forward) + " up " + ToString(c.up));
        glm::quat q = Math::LookRotation(c.forward, c.up);
        ASSERT_TRUE(Finite(q));
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
        EXPECT_VEC3_NEAR(q * Z, glm::normalize(c.forward), 1e-5f);
        EXPECT_NEAR(glm::dot(q * Y, glm::normalize(c.forward)), 0.0f, 1e-5f);
        EXPECT_QUAT_NEAR(q, c.expected, 1e-2f);
    }
    // For these directions no particular rotation is required. It is enough that the result is
    // finite, looks along the vector and keeps its up at a right angle to it.
    for (glm::vec3 along : {X, -X, Z, -Z, glm::vec3(1, 1, 1)}) {
        SCOPED_TRACE("along " + ToString(along));
        glm::quat q = Math::LookRotation(along, along);
        ASSERT_TRUE(Finite(q));
        EXPECT_VEC3_NEAR(q * Z, glm::normalize(along), 1e-5f);
        EXPECT_NEAR(glm::dot(q * Y, glm::normalize(along)), 0.0f, 1e-5f);
    }
}

TEST(MathLookRotation, ZeroForwardGivesIdentity) {
    EXPECT_QUAT_NEAR(Math::LookRotation(glm::vec3(0)), Math::kIdentity, 0.0f);
    // A forward this short counts as zero as well, so a tiny leftover vector does not produce an
    // arbitrary rotation.
    EXPECT_QUAT_NEAR(Math::LookRotation(glm::vec3(1e-6f, 0, 0)), Math::kIdentity, 0.0f);
    EXPECT_QUAT_NEAR(Math::LookRotation(glm::vec3(0), X), Math::kIdentity, 0.0f);
}

TEST(MathFromToRotation, TurnsOneDirectionIntoTheOtherTheShortestWay) {
    struct Case {
        glm::vec3 from, to;
    };
    // The lengths of the two vectors differ in some rows because only their directions matter.
    // Opposite vectors are the hard case: their cross product is zero and gives no axis, so a
    // perpendicular one must be found another way.
    const Case cases[] = {
        {X, Y}, {Y, X}, {Z, -X}, {{1, 2, 3}, {-2, 0.5f, 1}}, {{5, 0, 0}, {0, 0, 0.1f}},
        // opposite vectors: any half turn will do, but it must be one
        {X, -X}, {-X, X}, {Y, -Y}, {Z, -Z}, {{1, 2, 3}, {-1, -2, -3}}, {{0, 0.6f, 0.8f}, {0, -0.6f, -0.8f}},
        // nearly opposite and nearly the same
        {X, {-1, 1e-3f, 0}}, {X, {1, 1e-4f, 0}},
        // the same direction
        {Y, Y}, {{2, 2, 0}, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + ToString(c.from) + " to " + ToString(c.to));
        glm::quat q = Math::FromToRotation(c.from, c.to);
        ASSERT_TRUE(Finite(q));
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
        // The tolerance is wider than in the other direction tests because this table includes
        // pairs that are almost opposite or almost equal.
        EXPECT_VEC3_NEAR(q * glm::normalize(c.from), glm::normalize(c.to), 2e-4f);
        // The rotation may turn no further than the angle between the vectors. One that reached
        // the target with an extra twist about it would pass the check above but fail here.
        EXPECT_NEAR(Math::Angle(q, Math::kIdentity), Math::Angle(c.from, c.to), 0.05f);
    }
}

TEST(MathFromToRotation, ZeroVectorsGiveIdentity) {
    // With no direction on one side there is nothing to turn to, so either argument being zero
    // must give exactly the identity.
    EXPECT_QUAT_NEAR(Math::FromToRotation(glm::vec3(0), X), Math::kIdentity, 0.0f);
    EXPECT_QUAT_NEAR(Math::FromToRotation(X, glm::vec3(0)), Math::kIdentity, 0.0f);
}

TEST(MathSlerp, InterpolatesAlongTheShorterArcWithTClamped) {
    glm::quat a = Math::kIdentity;
    glm::quat b = Math::AngleAxis(90, Y);
    struct Case {
        float t;
        float expectedDegrees;  ///< yaw of the result
    };
    // The last two rows lie outside 0 to 1 and must stop at the ends: t = -1 gives 0 degrees and t
    // = 2 gives 90.
    for (Case c : {Case{0, 0}, {0.25f, 22.5f}, {0.5f, 45}, {1, 90}, {-1, 0}, {2, 90}}) {
        SCOPED_TRACE("t " + std::to_string(c.t));
        EXPECT_QUAT_NEAR(Math::Slerp(a, b, c.t), Math::AngleAxis(c.expectedDegrees, Y), 1e-2f);
        // -b is the same rotation; the path must still be the short one.
        EXPECT_QUAT_NEAR(Math::Slerp(a, -b, c.t), Math::AngleAxis(c.expectedDegrees, Y), 1e-2f);
    }
    // From 10 to 350 degrees of yaw the short way is through 0, not through 180.
    glm::quat from = Math::AngleAxis(10, Y), to = Math::AngleAxis(350, Y);
    // The two yaws are 20 degrees apart through 0, so the middle is no rotation at all. The long
    // way would end at 180.
    EXPECT_QUAT_NEAR(Math::Slerp(from, to, 0.5f), Math::kIdentity, 1e-2f);
    // Without clamping, t = 2 carries the 90 degree turn on to 180.
    EXPECT_QUAT_NEAR(Math::SlerpUnclamped(a, b, 2.0f), Math::AngleAxis(180, Y), 1e-2f);
    // Equal ends have no angle between them, and the usual slerp formula divides by the sine of
    // that angle, so this case must not break down.
    EXPECT_QUAT_NEAR(Math::Slerp(b, b, 0.3f), b, 1e-3f);
}

TEST(MathAngle, BetweenRotationsAndBetweenDirectionsInDegrees) {
    struct QuatCase {
        glm::quat a, b;
        float expected;
    };
    // The result lies between 0 and 180 degrees. A turn of 270 counts as 90, and a quaternion
    // compared with its own negative gives 0 since both stand for one rotation.
    const QuatCase quatCases[] = {
        {Math::kIdentity, Math::kIdentity, 0},
        {Math::kIdentity, Math::AngleAxis(90, X), 90},
        {Math::AngleAxis(30, Y), Math::AngleAxis(-30, Y), 60},
        {Math::kIdentity, Math::AngleAxis(180, Z), 180},
        {Math::kIdentity, Math::AngleAxis(270, Z), 90},  // the short way round
        {Math::AngleAxis(45, Y), -Math::AngleAxis(45, Y), 0},
    };
    for (const QuatCase& c : quatCases) {
        SCOPED_TRACE(ToString(c.a) + " to " + ToString(c.b));
        EXPECT_NEAR(Math::Angle(c.a, c.b), c.expected, 0.05f);
    }
    struct VecCase {
        glm::vec3 a, b;
        float expected;
    };
    // Lengths do not affect the angle, and a zero vector on either side gives 0, not NaN.
    const VecCase vecCases[] = {
        {X, X, 0}, {X, Y, 90}, {X, -X, 180}, {{1, 1, 0}, X, 45}, {{3, 0, 0}, {0, 0, 0.5f}, 90},
        {glm::vec3(0), X, 0}, {X, glm::vec3(0), 0},
    };
    for (const VecCase& c : vecCases) {
        SCOPED_TRACE(ToString(c.a) + " to " + ToString(c.b));
        EXPECT_NEAR(Math::Angle(c.a, c.b), c.expected, 1e-3f);
    }
    // The third argument is the axis that sets the sign. A positive turn about Y goes from Z to X,
    // so X to Z is negative and the reverse is positive.
    EXPECT_NEAR(Math::SignedAngle(X, Z, Y), -90.0f, 1e-3f);
    EXPECT_NEAR(Math::SignedAngle(Z, X, Y), 90.0f, 1e-3f);
}

TEST(MathNormalize, GivesZeroAtLength1eMinus5OrLess) {
    struct Case {
        glm::vec3 v;
        glm::vec3 expected;
    };
    // The limit itself still counts as zero: a length of 1e-5 gives the zero vector, while 2e-5 is
    // already scaled up to a full unit vector.
    const Case cases[] = {
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{1e-5f, 0, 0}, {0, 0, 0}},
        {{0, 0, 9e-6f}, {0, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{0, 2e-5f, 0}, {0, 1, 0}},
        {{-7, 0, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToString(c.v));
        EXPECT_VEC3_NEAR(Math::Normalize(c.v), c.expected, 1e-6f);
    }
    // The two-component overload keeps to the same limit. These results are compared exactly,
    // without a tolerance.
    EXPECT_EQ(Math::Normalize(glm::vec2(1e-5f, 0)), glm::vec2(0));
    EXPECT_EQ(Math::Normalize(glm::vec2(0, -3)), glm::vec2(0, -1));
}

TEST(MathVectors, ClampMagnitudeMoveTowardsProjectAndReflect) {
    // The vector has length 5, so a limit of 2.5 halves it. In the next check the length is 0.5,
    // under the limit, and the vector stays as it is.
    EXPECT_VEC3_NEAR(Math::ClampMagnitude({3, 0, 4}, 2.5f), glm::vec3(1.5f, 0, 2), 1e-6f);
    EXPECT_VEC3_NEAR(Math::ClampMagnitude({0.3f, 0, 0.4f}, 2.5f), glm::vec3(0.3f, 0, 0.4f), 1e-6f);
    EXPECT_VEC3_NEAR(Math::MoveTowards(glm::vec3(0), {10, 0, 0}, 3), glm::vec3(3, 0, 0), 1e-6f);
    // The target is nearer than the step of 3, so the result stops on it and does not overshoot.
    EXPECT_VEC3_NEAR(Math::MoveTowards(glm::vec3(0), {1, 0, 0}, 3), glm::vec3(1, 0, 0), 1e-6f);
    // The normal need not have unit length: the part along it is 10 / 25 times (0, 5, 0), which is
    // (0, 2, 0), and taking that away leaves (1, 0, 3).
    EXPECT_VEC3_NEAR(Math::ProjectOnPlane({1, 2, 3}, {0, 5, 0}), glm::vec3(1, 0, 3), 1e-6f);
    // A zero normal defines no plane, so the vector is returned unchanged and there is no division
    // by zero.
    EXPECT_VEC3_NEAR(Math::ProjectOnPlane({1, 2, 3}, glm::vec3(0)), glm::vec3(1, 2, 3), 1e-6f);
    // Reflection takes away twice the part along the normal: the dot product is -1, so 2 is added
    // to y and -1 becomes 1.
    EXPECT_VEC3_NEAR(Math::Reflect({1, -1, 0}, Y), glm::vec3(1, 1, 0), 1e-6f);
}

TEST(MathRotateTowards, StepsByAtMostTheGivenDegrees) {
    glm::quat from = Math::kIdentity, to = Math::AngleAxis(90, Y);
    EXPECT_QUAT_NEAR(Math::RotateTowards(from, to, 30), Math::AngleAxis(30, Y), 1e-2f);
    // The step is larger than the 90 degrees that remain, so the result is the target and not a
    // rotation beyond it.
    EXPECT_QUAT_NEAR(Math::RotateTowards(from, to, 120), to, 1e-3f);
    // With no angle left, the fraction of the way to go would be step over zero, so arriving must
    // be handled separately.
    EXPECT_QUAT_NEAR(Math::RotateTowards(to, to, 5), to, 1e-3f);
}

TEST(MathScalars, Family) {
    struct Case {
        const char* name;
        float actual, expected;
    };
    // DeltaAngle gives the short way round, above -180 and up to 180, so half turns in both
    // directions give +180. For 725 two full turns drop out and 5 remains. InverseLerp of an empty
    // range gives 0 where a plain division would be 0 / 0.
    const Case cases[] = {
        {"Clamp01 below", Math::Clamp01(-0.5f), 0},
        {"Clamp01 above", Math::Clamp01(1.5f), 1},
        {"Lerp clamps t", Math::Lerp(2, 4, 1.5f), 4},
        {"Lerp middle", Math::Lerp(2, 4, 0.25f), 2.5f},
        {"LerpUnclamped", Math::LerpUnclamped(2, 4, 1.5f), 5},
        {"InverseLerp", Math::InverseLerp(2, 4, 3.5f), 0.75f},
        {"InverseLerp clamps", Math::InverseLerp(2, 4, 10), 1},
        {"InverseLerp of an empty range", Math::InverseLerp(2, 2, 2), 0},
        {"DeltaAngle across 0", Math::DeltaAngle(350, 10), 20},
        {"DeltaAngle backwards", Math::DeltaAngle(10, 350), -20},
        {"DeltaAngle of a half turn", Math::DeltaAngle(0, 180), 180},
        {"DeltaAngle of minus a half turn", Math::DeltaAngle(0, -180), 180},
        {"DeltaAngle of many turns", Math::DeltaAngle(0, 725), 5},
        {"MoveTowards up", Math::MoveTowards(1, 5, 1.5f), 2.5f},
        {"MoveTowards down", Math::MoveTowards(1, -5, 1.5f), -0.5f},
        {"MoveTowards arrives", Math::MoveTowards(1, 2, 1.5f), 2},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.actual, c.expected) << c.name;
    // As a float, 1 + 1e-7 rounds to the next value above 1, so the two differ and an exact
    // comparison would say no. A difference of 0.001 is too large to pass.
    EXPECT_TRUE(Math::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Math::Approximately(1.0f, 1.001f));
    EXPECT_TRUE(Math::Approximately(0.0f, 0.0f));
}

}  // namespace
