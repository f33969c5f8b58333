// Random: reproducible sequences and the ranges each draw promises.

#include <climits>
#include <set>

#include "CoreTestSupport.h"
#include "engine/core/Random.h"

namespace {

using namespace Engine;

TEST(Random, TheSameSeedGivesTheSameSequence) {
    // Seed 0 is included because it must work like the others.
    for (std::uint32_t seed : {0u, 1u, 42u, 0xDEADBEEFu}) {
        SCOPED_TRACE(seed);
        RandomGenerator a(seed), b(seed);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.NextUInt(), b.NextUInt()) << "draw " << i;
        // Both generators are reseeded mid-sequence, then draws of different kinds are mixed. They
        // stay in step only if each kind uses up the same amount of state in both.
        a.Seed(seed);
        b.Seed(seed);
        for (int i = 0; i < 100; ++i) {
            ASSERT_EQ(a.Value(), b.Value());
            ASSERT_EQ(a.Range(-5, 5), b.Range(-5, 5));
            ASSERT_EQ(a.Rotation(), b.Rotation());
        }
    }
}

// Sixteen draws are kept, then compared position by position, first with the same generator after
// reseeding and then with a generator on a neighbouring seed.
TEST(Random, ReseedingRestartsTheSequenceAndOtherSeedsDiffer) {
    RandomGenerator generator(7);
    std::vector<std::uint32_t> first;
    for (int i = 0; i < 16; ++i) first.push_back(generator.NextUInt());
    generator.Seed(7);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(generator.NextUInt(), first[static_cast<std::size_t>(i)]);

    RandomGenerator other(8);
    int same = 0;
    for (int i = 0; i < 16; ++i) same += other.NextUInt() == first[static_cast<std::size_t>(i)];
    // A single chance match in 16 is tolerated, while two or more would suggest that nearby seeds
    // give related sequences.
    EXPECT_LT(same, 2);
}

TEST(Random, TheSharedGeneratorIsReproducibleThroughInitState) {
    Random::InitState(1234);
    std::vector<float> first;
    for (int i = 0; i < 10; ++i) first.push_back(Random::value());
    Random::InitState(1234);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Random::value(), first[static_cast<std::size_t>(i)]);
    // Equal addresses show that both calls return the one generator, so state set through it
    // persists between calls.
    EXPECT_EQ(&Random::Shared(), &Random::Shared());
}

TEST(Random, ARunIsSeededWithItsSeedOrFromTheSystemAndTheSeedUsedRepeatsIt) {
    // The return value is the seed actually used, so a caller can record it and replay the run
    // later.
    EXPECT_EQ(Random::InitStateForRun(42u), 42u);
    const float seeded = Random::value();
    Random::InitState(42u);
    EXPECT_EQ(Random::value(), seeded);

    std::set<std::uint32_t> seeds;
    // The set drops duplicates, so its size is the number of distinct seeds among the eight
    // unseeded runs.
    for (int run = 0; run < 8; ++run) seeds.insert(Random::InitStateForRun(std::nullopt));
    EXPECT_GT(seeds.size(), 1u) << "every unseeded run started from the same seed";
    const std::uint32_t used = Random::InitStateForRun(std::nullopt);
    const float first = Random::value();
    Random::InitStateForRun(used);
    EXPECT_EQ(Random::value(), first);
}

TEST(Random, ValueLiesInZeroToOneAndReachesBothEnds) {
    RandomGenerator generator(99);
    double sum = 0;
    const int draws = 200000;
    for (int i = 0; i < draws; ++i) {
        float v = generator.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
    }
    // The mean of 200000 uniform draws strays from 0.5 by roughly 0.0006, so 0.01 leaves a wide
    // margin and still catches a skewed generator.
    EXPECT_NEAR(sum / draws, 0.5, 0.01);
    // Each end comes once in 2^24 draws on average; look long enough to see both.
    bool sawZero = false, sawOne = false;
    // The limit of 2^27 draws is eight times the expected 2^24, and the loop stops early once both
    // ends have turned up. With a fixed seed the result is the same on every run.
    for (int i = 0; i < (1 << 27) && !(sawZero && sawOne); ++i) {
        float v = generator.Value();
        sawZero |= v == 0.0f;
        sawOne |= v == 1.0f;
    }
    EXPECT_TRUE(sawZero);
    EXPECT_TRUE(sawOne);
}

TEST(Random, IntRangeExcludesItsMaximum) {
    struct Case {
        int min, max;
    };
    for (Case c : {Case{0, 3}, {-2, 2}, {10, 11}, {-100, -90}, {0, 1000}}) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        RandomGenerator generator(5);
        std::set<int> seen;
        // The widest case has 1000 values, so 20000 draws give about 20 of each, enough to expect
        // all of them in the set.
        for (int i = 0; i < 20000; ++i) {
            int v = generator.Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            seen.insert(v);
        }
        EXPECT_EQ(static_cast<int>(seen.size()), c.max - c.min) << "every value in the range comes up";
    }
}

TEST(Random, IntRangeOfAnEmptyRangeIsItsMinimumAndExtremesStayInside) {
    RandomGenerator generator(3);
    EXPECT_EQ(generator.Range(5, 5), 5);
    // A maximum below the minimum is treated like an empty range and gives the minimum.
    EXPECT_EQ(generator.Range(5, 1), 5);
    for (int i = 0; i < 1000; ++i) {
        // The width of this range is 2^32 - 1, which does not fit in an int, so a signed max - min
        // would overflow.
        int v = generator.Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        // Only one value lies in this range, because the maximum is excluded.
        int w = generator.Range(INT_MAX - 1, INT_MAX);
        ASSERT_EQ(w, INT_MAX - 1);
    }
}

TEST(Random, FloatRangeIncludesBothEndsAndNothingOutside) {
    struct Case {
        float min, max;
    };
    for (Case c : {Case{0, 1}, {-1, 1}, {0.1f, 0.7f}, {-3.3f, -1.1f}, {100.3f, 100.7f}, {2, 2}, {1e-3f, 1e6f}}) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        RandomGenerator generator(11);
        // Starting each tracker at the opposite end lets the first draw replace it.
        float lowest = c.max, highest = c.min;
        for (int i = 0; i < 100000; ++i) {
            float v = generator.Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LE(v, c.max);
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
        // Each end must be approached to within 0.1% of the width. About 100 of the 100000 draws
        // should land in each such band, and for the case 2..2 both limits shrink to 2.
        EXPECT_LE(lowest, c.min + (c.max - c.min) * 0.001f);
        EXPECT_GE(highest, c.max - (c.max - c.min) * 0.001f);
    }
}

TEST(Random, FloatRangeReachesItsEndsExactly) {
    // Value() reaches 0 and 1 exactly (see above); the range must map those onto min and max.
    // For these ends min + (max - min) rounds to just above max.
    const float min = -82.9911575f, max = 65.9206696f;
    RandomGenerator generator(99);
    bool sawMin = false, sawMax = false;
    for (int i = 0; i < (1 << 27) && !(sawMin && sawMax); ++i) {
        float v = generator.Range(min, max);
        ASSERT_GE(v, min);
        // A plain min + v * (max - min) would fail here when v is 1, because of that rounding.
        ASSERT_LE(v, max);
        sawMin |= v == min;
        sawMax |= v == max;
    }
    EXPECT_TRUE(sawMin);
    EXPECT_TRUE(sawMax);
}

TEST(Random, PointsInAndOnTheUnitSphereAndCircle) {
    RandomGenerator generator(21);
    glm::vec3 mean(0.0f), onMean(0.0f);
    float largest = 0;
    const int draws = 50000;
    for (int i = 0; i < draws; ++i) {
        glm::vec3 p = generator.InsideUnitSphere();
        // The small allowance covers float rounding in the length.
        ASSERT_LE(glm::length(p), 1.0f + 1e-6f);
        largest = std::max(largest, glm::length(p));
        mean += p;
        glm::vec3 q = generator.OnUnitSphere();
        ASSERT_NEAR(glm::length(q), 1.0f, 1e-5f);
        onMean += q;
        glm::vec2 c = generator.InsideUnitCircle();
        ASSERT_LE(glm::length(c), 1.0f + 1e-6f);
    }
    // Some points must come close to the surface, so a generator that only fills the middle of the
    // sphere fails.
    EXPECT_GT(largest, 0.99f);
    // Evenly spread points cancel out, so a mean far from the origin would show a preferred
    // direction. The same holds for the surface points below.
    EXPECT_LT(glm::length(mean / float(draws)), 0.02f);
    EXPECT_LT(glm::length(onMean / float(draws)), 0.02f);
}

TEST(Random, RotationIsAUnitQuaternionSpreadOverAllDirections) {
    RandomGenerator generator(8);
    glm::vec3 meanForward(0.0f);
    const int draws = 20000;
    for (int i = 0; i < draws; ++i) {
        glm::quat q = generator.Rotation();
        ASSERT_NEAR(glm::length(q), 1.0f, 1e-5f);
        // Unit length alone says nothing about spread, so each rotation turns the same forward
        // vector and the results are averaged. For 20000 even directions the mean length is around
        // 0.007, well below the limit of 0.03.
        meanForward += q * glm::vec3(0, 0, 1);
    }
    EXPECT_LT(glm::length(meanForward / float(draws)), 0.03f);
}

}  // namespace
