// Position punch and shake: back at the start position at the end, the punch's reach and swing
// back, the shake's bounds, fade-out and reproducibility, completing early, delays and snapping.

#include "TweenTestSupport.h"

#include "engine/core/Random.h"
#include "engine/tween/PunchShake.h"

namespace {

using namespace Engine;

// The tests start punches and shakes on one object, advance the world by a number of frames of a
// given length, and read the local position back. A tween takes its start position from the object
// when it begins, so tests that run several in a row need the object back at rest before the next
// one starts. Expected positions at the end are compared exactly, since a small error would add up
// over repeated punches. One test skips the world and checks the generated shake path key by key.
class PunchShakeTest : public TweenTest::TweenWorld {
protected:
    void SetUp() override {
        object = Make("object");
        object->transform()->SetLocalPosition(rest);
    }
    glm::vec3 Position() const { return object->transform()->localPosition(); }

    GameObject* object = nullptr;
    // The components are non-zero and differ, so a tween that wrote its offset as the position, or
    // mixed up axes, would be seen.
    const glm::vec3 rest{1.0f, 2.0f, 3.0f};
};

TEST_F(PunchShakeTest, PunchReturnsExactlyToTheStartPosition) {
    struct Case {
        int vibrato;
        float elasticity;
    };
    // The last case checks that a vibrato of 0 is accepted and still ends at rest.
    for (Case c : {Case{1, 0.0f}, Case{1, 1.0f}, Case{10, 1.0f}, Case{3, 0.5f}, Case{0, 0.3f}}) {
        Tween punch = Tweens::PunchPosition(object->transform(), {0.0f, 0.0f, -0.5f}, 0.25f, c.vibrato, c.elasticity);
        // 12 frames reach 0.24 s, just short of the 0.25 s duration; the 13th passes it.
        Step(12, 0.02f);
        EXPECT_TRUE(punch.IsActive()) << "vibrato " << c.vibrato;
        Step(1, 0.02f);
        EXPECT_FALSE(punch.IsActive()) << "vibrato " << c.vibrato;
        EXPECT_EQ(Position(), rest) << "vibrato " << c.vibrato << ", elasticity " << c.elasticity;
    }
}

TEST_F(PunchShakeTest, PunchReachesTheFullKickAndSwingsBackByElasticity) {
    const glm::vec3 kick{0.0f, 0.0f, -0.5f};
    struct Case {
        int vibrato;
        float elasticity;
        float deepest;  ///< farthest swing past rest, as a fraction of the kick
    };
    // The expected depth follows elasticity · (1 − 1/vibrato): for vibrato 4 and elasticity 0.5
    // that is 0.5 · 0.75 = 0.375. With elasticity 0 the object does not pass rest at all.
    for (Case c : {Case{1, 0.0f, 0.0f}, Case{2, 0.0f, 0.0f}, Case{2, 1.0f, 0.5f}, Case{4, 0.5f, 0.375f}}) {
        Tweens::PunchPosition(object->transform(), kick, 1.0f, c.vibrato, c.elasticity);
        float farthest = 0.0f, deepest = 0.0f;
        // Frames of 1 ms sample the curve finely enough to catch its peaks within the 1e-3
        // tolerance.
        for (int frame = 0; frame < 1000; ++frame) {
            Step(1, 0.001f);
            // Projecting on the kick gives the offset as a fraction of it: 1 at the full kick,
            // negative on the far side of rest. An offset of +0.25 in z gives −0.125 / 0.25 =
            // −0.5, which counts as a depth of 0.5.
            float along = glm::dot(Position() - rest, kick) / glm::dot(kick, kick);
            farthest = std::max(farthest, along);
            deepest = std::max(deepest, -along);
        }
        EXPECT_NEAR(farthest, 1.0f, 1e-3f) << "vibrato " << c.vibrato;
        EXPECT_NEAR(deepest, c.deepest, 1e-3f) << "vibrato " << c.vibrato << ", elasticity " << c.elasticity;
        // The next case must start from rest whatever happened in this one, or its fractions would
        // be measured from the wrong place.
        object->transform()->SetLocalPosition(rest);
    }
}

TEST_F(PunchShakeTest, DelayedPunchStartsFromWhereTheObjectIsWhenItBegins) {
    // The cannon recoil waits for the bullet's departure; the cannon may have moved meanwhile.
    Tweens::PunchPosition(object->transform(), {0.0f, 0.0f, -0.05f}, 0.25f, 1, 0.0f).SetDelay(0.8f);
    // 0.4 s is half the delay, so the object has not been touched yet.
    Step(20, 0.02f);
    EXPECT_EQ(Position(), rest);
    const glm::vec3 moved{4.0f, 2.0f, 3.0f};
    object->transform()->SetLocalPosition(moved);
    // At 0.92 s the punch is 0.12 s into its run, and the kick points towards negative z.
    Step(26, 0.02f);
    EXPECT_LT(Position().z, moved.z);
    Step(30, 0.02f);
    // Ending at the moved position shows that the start was read after the delay, not when the
    // tween was made.
    EXPECT_EQ(Position(), moved);
}

TEST_F(PunchShakeTest, ShakeStaysWithinItsStrengthAndEndsAtTheStartPosition) {
    const glm::vec3 strength{0.3f, 0.1f, 0.5f};
    for (bool fadeOut : {true, false}) {
        Tween shake = Tweens::ShakePosition(object->transform(), 0.4f, strength, 14, 90.0f, false, fadeOut);
        glm::vec3 largest{0.0f};
        for (int frame = 0; frame < 400; ++frame) {
            Step(1, 0.001f);
            largest = glm::max(largest, glm::abs(Position() - rest));
        }
        // The bound holds per axis, and the small margin covers rounding in the subtraction of the
        // rest position.
        EXPECT_TRUE(glm::all(glm::lessThanEqual(largest, strength + 1e-5f)))
            << "fadeOut " << fadeOut << ": " << CoreTest::ToString(largest);
        // A shake that did nothing would pass the bound above, so a minimum reach is required too.
        EXPECT_GT(glm::length(largest), 0.1f) << "fadeOut " << fadeOut;
        EXPECT_FALSE(shake.IsActive());
        EXPECT_EQ(Position(), rest) << "fadeOut " << fadeOut;
    }
}

TEST_F(PunchShakeTest, ShakeIsReproducibleFromTheSeed) {
    auto run = [&](std::uint32_t seed) {
        // The shake draws from the shared random state, so seeding has to come before the shake is
        // made.
        Random::InitState(seed);
        Tweens::ShakePosition(object->transform(), 0.4f, 0.3f, 14, 90.0f);
        std::vector<glm::vec3> path;
        for (int frame = 0; frame < 10; ++frame) {
            Step(1, 0.02f);
            path.push_back(Position());
        }
        // The recorded frames cover 0.2 s of 0.4 s. Running on lets the shake end, so the next run
        // starts at rest and does not overlap this one.
        Step(20, 0.02f);
        return path;
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

TEST_F(PunchShakeTest, ShakePathFadesOutAndTurnsWithinRandomness) {
    RandomGenerator random(11);
    OffsetPath faded = ShakePath(glm::vec3(1.0f), 6, 90.0f, true, random);
    // Six extremes, plus a zero offset at either end.
    ASSERT_EQ(faded.keys.size(), 8u);
    EXPECT_EQ(faded.keys.front(), glm::vec3(0.0f));
    EXPECT_EQ(faded.keys.back(), glm::vec3(0.0f));
    for (std::size_t k = 1; k <= 6; ++k) {
        // The fade is linear over the extremes: key 1 has the full length 6/6 and key 6 has 1/6.
        EXPECT_NEAR(glm::length(faded.keys[k]), (7.0f - static_cast<float>(k)) / 6.0f, 1e-5f) << "key " << k;
        // The first extreme has no earlier one to turn from.
        if (k > 1) {
            // Each extreme is turned at most 90° away from the reverse of the one before.
            float turn = Math::Angle(-faded.keys[k - 1], faded.keys[k]);
            EXPECT_LE(turn, 90.0f + 1e-3f) << "key " << k;
        }
    }

    OffsetPath line = ShakePath(glm::vec3(1.0f), 5, 0.0f, false, random);
    // With no randomness and no fade, neighbouring extremes are unit vectors in opposite
    // directions, so their dot product is −1.
    for (std::size_t k = 2; k <= 5; ++k) EXPECT_NEAR(glm::dot(line.keys[k], line.keys[k - 1]), -1.0f, 1e-5f);
}

TEST_F(PunchShakeTest, CompletingARunningShakeSnapsBackToItsStart) {
    Tween shake = Tweens::ShakePosition(object->transform(), 0.4f, 0.3f, 14, 90.0f);
    Step(5, 0.02f);
    // The snap back proves nothing unless the object is away from rest at this moment.
    EXPECT_NE(Position(), rest);
    shake.Kill(true);
    EXPECT_EQ(Position(), rest);
    // A second shake starts from the rest position, not from where the first one was.
    Tweens::ShakePosition(object->transform(), 0.4f, 0.3f, 14, 90.0f);
    Step(30, 0.02f);
    EXPECT_EQ(Position(), rest);
}

TEST_F(PunchShakeTest, SnappingKeepsThePositionOnWholeUnits) {
    // Starting on whole units matters: the usual rest position would do as well, but zero makes
    // the end easy to read.
    object->transform()->SetLocalPosition(glm::vec3(0.0f));
    Tweens::ShakePosition(object->transform(), 0.5f, 3.0f, 10, 90.0f, true);
    for (int frame = 0; frame < 25; ++frame) {
        Step(1, 0.02f);
        glm::vec3 p = Position();
        // A strength of 3 leaves room for offsets of several whole units, and a position equal to
        // its own rounding has no fraction left.
        EXPECT_EQ(p, glm::round(p)) << "frame " << frame;
    }
    EXPECT_EQ(Position(), glm::vec3(0.0f));
}

TEST_F(PunchShakeTest, PunchEndsWithItsObject) {
    Tween punch = Tweens::PunchPosition(object->transform(), {1.0f, 0.0f, 0.0f}, 1.0f);
    Step(3, 0.02f);
    // The object goes while the tween still has most of its second to run, so the steps after this
    // must end the tween without touching the transform.
    world.DestroyImmediate(object);
    Step(3, 0.02f);
    EXPECT_FALSE(punch.IsActive());
}

}  // namespace
