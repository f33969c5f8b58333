/*
 * Runs the eye component in a small world, one fixed step of 1/64 s at a time, and compares its
 * output with values worked out here. A hit, TriggerSpin, starts two timelines: a one-second spin
 * that moves and dilates the pupils, and a half-second pulse that moves the eyelids to a peak
 * opening and back. Frame counts carry the timing: with the default settings, 16 frames after a
 * hit is the pulse's peak, 32 its end and the peak of the dilation, and 64 the end of the spin.
 */
#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "game/ragdoll/EyePupilOrbit.h"
#include "game/ragdoll/EyelidMeshGenerator.h"
#include "tests/game/ragdoll/EyesTestSupport.h"

namespace {

using EyesTest::kFrame;
using Game::EyePupilOrbit;
using Game::EyelidMeshGenerator;

constexpr float kConeDegrees = 0.15f * 90.0f;  // default orbitRadius x 90 degrees

/// An eye with two pupil renderers and two eyelids, all with the component's defaults.
class EyeFixture : public EyesTest::EyeWorld {
protected:
    EyeFixture() { Build(); }

    /// A fresh world and eye, for tables of cases.
    void Reset() {
        // Destroys the old world before the new one is constructed, so two never exist at once.
        // The fixture's pointers dangle from here until Build has filled them again.
        world.reset();
        world = std::make_unique<Engine::World>();
        Build();
    }

    void Build() {
        Engine::GameObject* root = world->CreateObject("Eyes");
        left = AddRenderer("EyeL", root->transform());
        right = AddRenderer("EyeR", root->transform());
        lidL = world->CreateObject("EyelidL", left->transform())->AddComponent<EyelidMeshGenerator>();
        lidR = world->CreateObject("EyelidR", right->transform())->AddComponent<EyelidMeshGenerator>();
        eye = root->AddComponent<EyePupilOrbit>();
        eye->targetRenderers = {left, right};
        eye->eyelids = {lidL, lidR};
    }

    Engine::MeshRenderer* left;
    Engine::MeshRenderer* right;
    EyelidMeshGenerator* lidL;
    EyelidMeshGenerator* lidR;
    EyePupilOrbit* eye;
};

TEST_F(EyeFixture, RestWritesBaseDirectionAndRadiusOnFirstFrame) {
    Frames(1);
    for (auto* renderer : {left, right}) {
        EXPECT_EQ(PupilDirection(*renderer), glm::vec3(0, 0, 1));
        EXPECT_FLOAT_EQ(PupilRadius(*renderer), 0.25f);
    }
    EXPECT_FLOAT_EQ(lidL->openingAngle, 60.0f);
}

TEST_F(EyeFixture, SpinOrbitsOnTheConeInOppositeSensesAndDilates) {
    Frames(1);
    eye->TriggerSpin();
    const float cone = glm::radians(kConeDegrees);
    for (int frame = 1; frame < 64; ++frame) {
        Frames(1);
        ASSERT_TRUE(eye->IsSpinning()) << "frame " << frame;
        const float k = static_cast<float>(frame) * kFrame;
        // Three turns in a spin of one second. At frame 16, k is 0.25 and phi 270 degrees, so left
        // is about (0, -0.233, 0.972) and right (0, 0.233, 0.972).
        const float phi = glm::radians(k * 3.0f * 360.0f);
        // Base +z with up as the reference axis: u = +x, v = +y.
        const glm::vec3 expectedLeft{std::sin(cone) * std::cos(phi), std::sin(cone) * std::sin(phi), std::cos(cone)};
        const glm::vec3 expectedRight{expectedLeft.x, -expectedLeft.y, expectedLeft.z};
        const glm::vec3 l = PupilDirection(*left), r = PupilDirection(*right);
        EXPECT_NEAR(glm::length(l), 1.0f, 1e-5f) << "frame " << frame;
        EXPECT_NEAR(glm::length(r), 1.0f, 1e-5f) << "frame " << frame;
        EXPECT_NEAR(glm::distance(l, expectedLeft), 0.0f, 1e-4f) << "frame " << frame;
        EXPECT_NEAR(glm::distance(r, expectedRight), 0.0f, 1e-4f) << "frame " << frame;
        // Half a sine wave over the spin: the radius starts and ends at 0.25 and reaches 0.6 in
        // the middle, so it does not jump at either end.
        const float radius = 0.25f + std::sin(k * glm::pi<float>()) * 0.35f;
        EXPECT_NEAR(PupilRadius(*left), radius, 1e-5f) << "frame " << frame;
    }
    EXPECT_NEAR(PupilRadius(*left), 0.25f + std::sin(63.0f / 64.0f * glm::pi<float>()) * 0.35f, 1e-5f);
    Frames(1);  // elapsed reaches the full second: back to rest in the same frame
    EXPECT_FALSE(eye->IsSpinning());
    EXPECT_EQ(PupilDirection(*left), glm::vec3(0, 0, 1));
    EXPECT_EQ(PupilDirection(*right), glm::vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(PupilRadius(*left), 0.25f);
}

TEST_F(EyeFixture, PeakRadiusInTheMiddleOfTheSpin) {
    eye->TriggerSpin();
    Frames(32);
    EXPECT_NEAR(PupilRadius(*left), 0.6f, 1e-6f);
    EXPECT_NEAR(PupilRadius(*right), 0.6f, 1e-6f);
}

TEST_F(EyeFixture, OrbitStaysUnitAndOnTheConeForAnyBaseDirection) {
    // The first two bases lie along or almost along the up axis, where a cross product with up
    // gives no usable side vector, so the orbit needs another reference axis. Lengths other than 1
    // must be normalised away.
    for (glm::vec3 base : {glm::vec3(0, 1, 0), glm::vec3(0, -3, 0.01f), glm::vec3(1, 1, 1), glm::vec3(-2, 0, 0)}) {
        Reset();
        eye->baseDirection = base;
        eye->TriggerSpin();
        const glm::vec3 d = glm::normalize(base);
        for (int frame = 5; frame < 64; frame += 5) {  // while the spin runs
            Frames(5);
            for (auto* renderer : {left, right}) {
                const glm::vec3 p = PupilDirection(*renderer);
                EXPECT_NEAR(glm::length(p), 1.0f, 1e-5f) << "base " << base.x << "," << base.y << "," << base.z;
                // Rounding can push the dot product just past 1, where acos would return NaN; the
                // clamp keeps it in range.
                EXPECT_NEAR(glm::degrees(std::acos(std::clamp(glm::dot(p, d), -1.0f, 1.0f))), kConeDegrees, 1e-2f)
                    << "base " << base.x << "," << base.y << "," << base.z;
            }
        }
        Frames(64);
        EXPECT_NEAR(glm::distance(PupilDirection(*left), d), 0.0f, 1e-6f);
    }
}

TEST_F(EyeFixture, ZeroBaseDirectionFallsBackToForward) {
    // Normalising a zero vector gives NaN, which would fail the checks below. The fallback has to
    // hold at rest and also as the axis of the spin's cone.
    eye->baseDirection = glm::vec3(0.0f);
    Frames(1);
    EXPECT_EQ(PupilDirection(*left), glm::vec3(0, 0, 1));
    eye->TriggerSpin();
    Frames(10);
    EXPECT_NEAR(glm::length(PupilDirection(*left)), 1.0f, 1e-5f);
}

TEST_F(EyeFixture, WithoutRotationsAHitOnlyDilates) {
    eye->rotationCount = 0;
    eye->TriggerSpin();
    Frames(32);
    EXPECT_EQ(PupilDirection(*left), glm::vec3(0, 0, 1));
    EXPECT_NEAR(PupilRadius(*left), 0.6f, 1e-6f);
}

// Counted from the first hit, the checks fall at frames 39, 51 and 64. At 39 the first pulse would
// be over, but the second is just 20 frames old; at 51 it has run its 32 frames. At 64 the spin
// ends, because the second hit left its clock alone.
TEST_F(EyeFixture, SecondHitDoesNotRestartTheSpinButRestartsTheEyelids) {
    eye->TriggerSpin();
    Frames(19);  // ~0.3 s
    eye->TriggerSpin();
    Frames(20);  // past the end of the first 0.5 s pulse
    EXPECT_TRUE(eye->IsEyelidAnimating()) << "the second hit restarted the pulse";
    Frames(12);  // 0.5 s after the second hit
    EXPECT_FALSE(eye->IsEyelidAnimating());
    EXPECT_FLOAT_EQ(lidL->openingAngle, 60.0f);
    EXPECT_TRUE(eye->IsSpinning());
    Frames(13);  // one second after the first hit
    EXPECT_FALSE(eye->IsSpinning()) << "the spin ran its second from the first hit";
}

TEST_F(EyeFixture, SpinDisabledByZeroDurationStillPulsesEyelids) {
    eye->spinDuration = 0.0f;
    eye->TriggerSpin();
    EXPECT_FALSE(eye->IsSpinning());
    EXPECT_TRUE(eye->IsEyelidAnimating());
}

TEST_F(EyeFixture, EyelidPulseRisesHoldsAndFalls) {
    Frames(1);
    eye->TriggerEyelidPulse(120.0f, 0.5f, 0.25f);
    struct Sample { int frames; float opening; };
    // Half 0.25 s: rise until 16 frames, hold to 32, fall to 48.
    for (Sample s : {Sample{8, 60.0f + std::sin(glm::quarter_pi<float>()) * 60.0f}, {8, 120.0f}, {15, 120.0f},
                     {9, 60.0f + std::cos(glm::quarter_pi<float>()) * 60.0f}}) {
        // Counts are steps from the previous sample, so the checks land at frames 8, 16, 31 and
        // 40. The rise follows a sine and the fall a cosine, which puts the opening at about 102.4
        // halfway through both.
        Frames(s.frames);
        EXPECT_NEAR(lidL->openingAngle, s.opening, 1e-3f) << "after " << s.frames << " more frames";
        EXPECT_NEAR(lidR->openingAngle, s.opening, 1e-3f);
        EXPECT_TRUE(eye->IsEyelidAnimating());
    }
    Frames(8);
    EXPECT_FALSE(eye->IsEyelidAnimating());
    EXPECT_FLOAT_EQ(lidL->openingAngle, 60.0f);
}

TEST_F(EyeFixture, EyelidPulseWithoutDurationDoesNothing) {
    eye->TriggerEyelidPulse(120.0f, 0.0f, 1.0f);
    eye->TriggerEyelidPulse(std::vector<float>{120.0f}, -1.0f, 1.0f);
    EXPECT_FALSE(eye->IsEyelidAnimating());
}

TEST_F(EyeFixture, AttackOpeningSetsDriveEachEyelidToItsPeak) {
    // Angles in a set go by eyelid index; a single angle serves both eyelids and no angle means 0.
    // No case has more than one set, so the random choice between sets cannot change the result.
    struct Case { std::vector<EyePupilOrbit::AttackOpeningSet> sets; float left, right; const char* what; };
    const std::vector<Case> cases = {
        {{{{180.0f, 180.0f}}}, 180.0f, 180.0f, "default set"},
        {{{{90.0f, 240.0f}}}, 90.0f, 240.0f, "one angle per eyelid"},
        {{{{100.0f}}}, 100.0f, 100.0f, "one angle for every eyelid"},
        {{{{}}}, 0.0f, 0.0f, "empty set closes"},
        {{}, 0.0f, 0.0f, "no set closes"},
        {{{{500.0f, -20.0f}}}, 360.0f, 0.0f, "peaks clamped"},
    };
    for (const Case& c : cases) {
        Reset();
        eye->attackOpeningSets = c.sets;
        eye->TriggerSpin();
        Frames(16);  // half of the 0.5 s pulse: the peak
        EXPECT_NEAR(lidL->openingAngle, c.left, 1e-3f) << c.what;
        EXPECT_NEAR(lidR->openingAngle, c.right, 1e-3f) << c.what;
        Frames(16);
        EXPECT_FLOAT_EQ(lidL->openingAngle, 60.0f) << c.what;
    }
}

TEST_F(EyeFixture, IdleBreathingFollowsGameTimeAndStopsAtBaseOpening) {
    eye->enableIdleEyelidAnim = true;
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        // Breathing has a period of 2 s and a swing of 5 degrees, so the opening is 65 at t = 0.5.
        // The phase is taken from the world clock.
        const auto t = static_cast<float>(world->clock.time);
        EXPECT_NEAR(lidL->openingAngle, 60.0f + 5.0f * std::sin(glm::two_pi<float>() / 2.0f * t), 1e-3f) << "t " << t;
    }
    eye->enableIdleEyelidAnim = false;
    Frames(1);
    EXPECT_FLOAT_EQ(lidL->openingAngle, 60.0f);
    EXPECT_FLOAT_EQ(lidR->openingAngle, 60.0f);
}

TEST_F(EyeFixture, LookAtAimsInEachRenderersFrameAndReturnsAfterSpin) {
    Engine::GameObject* target = world->CreateObject("Target");
    target->transform()->SetPosition({3.0f, 0.0f, 0.0f});
    right->transform()->SetRotation(Engine::Math::Euler(0.0f, 90.0f, 0.0f));
    eye->enableLookAt = true;
    eye->lookAtTarget = target->transform();
    Frames(1);
    // Pupil directions are in the renderer's local space, so the world position goes through the
    // inverse transform and is then normalised, as the target is 3 units away.
    const glm::vec3 expectedRight = right->transform()->InverseTransformPoint({3.0f, 0.0f, 0.0f});
    EXPECT_NEAR(glm::distance(PupilDirection(*left), glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(PupilDirection(*right), glm::normalize(expectedRight)), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(PupilRadius(*left), 0.25f);

    eye->TriggerSpin();
    Frames(32);
    EXPECT_GT(glm::distance(PupilDirection(*left), glm::vec3(1, 0, 0)), 0.1f) << "spinning overrides the look-at";
    Frames(32);
    EXPECT_NEAR(glm::distance(PupilDirection(*left), glm::vec3(1, 0, 0)), 0.0f, 1e-5f);

    // The test leaves lookAtTarget set, so the component itself has to notice that the target is
    // gone.
    world->DestroyImmediate(target);
    Frames(1);
    EXPECT_EQ(PupilDirection(*left), glm::vec3(0, 0, 1)) << "a lost target gives the rest direction back";
}

TEST_F(EyeFixture, WritesOnlyItsOwnRenderersAndKeepsTheirOtherOverrides) {
    Engine::MeshRenderer* body = AddRenderer("Body");
    Engine::MaterialPropertyBlock tint;
    tint.SetColor("_BaseColor", Engine::Color::Red());
    // Set before the hit, so the eye must add its values to a block already in use; replacing the
    // block would lose _BaseColor.
    left->SetPropertyBlock(tint);
    eye->TriggerSpin();
    Frames(10);
    EXPECT_FALSE(body->HasPropertyBlock());
    Engine::MaterialPropertyBlock block;
    left->GetPropertyBlock(block);
    EXPECT_EQ(block.GetColor("_BaseColor"), Engine::Color::Red());
    EXPECT_TRUE(block.HasProperty("_PupilDirection"));
}

TEST_F(EyeFixture, DirectionControlOffWritesOnlyTheRadius) {
    eye->enableDirectionControl = false;
    eye->TriggerSpin();
    Frames(10);
    Engine::MaterialPropertyBlock block;
    left->GetPropertyBlock(block);
    EXPECT_FALSE(block.HasProperty("_PupilDirection"));
    // Ten frames in, the radius is about 0.415. Direction control was off from the first frame, so
    // no earlier write could leave _PupilDirection behind.
    EXPECT_GT(block.GetFloat("_PupilRadius"), 0.25f);
}

TEST_F(EyeFixture, MissingOrDestroyedRenderersAndEyelidsAreSkipped) {
    eye->targetRenderers.push_back(nullptr);
    eye->eyelids.push_back(nullptr);
    eye->speedMultipliers.clear();  // every renderer counts as 1
    eye->TriggerSpin();
    Frames(5);
    EXPECT_NEAR(glm::distance(PupilDirection(*left), PupilDirection(*right)), 0.0f, 1e-6f);
    // The right pointer must not be used after this. With the 5 frames before, the next 70 carry
    // both spin and pulse past their ends.
    world->DestroyImmediate(right->gameObject());
    Frames(70);
    EXPECT_EQ(PupilDirection(*left), glm::vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(lidL->openingAngle, 60.0f);
}

TEST(EyePupilOrbitAlone, WithNothingAttachedHitsAndFramesAreHarmless) {
    Engine::World world;
    auto* eye = world.CreateObject("Eyes")->AddComponent<EyePupilOrbit>();
    eye->enableLookAt = true;
    eye->enableIdleEyelidAnim = true;
    eye->TriggerSpin();
    eye->TriggerEyelidPulse(std::vector<float>{}, 0.5f, 0.1f);
    for (int i = 0; i < 100; ++i) world.Frame(kFrame);
    eye->ApplyCenterDirection();
    EXPECT_FALSE(eye->IsSpinning());
    EXPECT_FALSE(eye->IsEyelidAnimating());
}

/// Peak openings of `hits` hits on an eye with three candidate sets, after seeding.
std::vector<float> PeaksAfterSeed(std::uint32_t seed, int hits) {
    Engine::World world;
    Engine::Random::InitState(seed);
    Engine::GameObject* root = world.CreateObject("Eyes");
    auto* lid = world.CreateObject("Eyelid", root->transform())->AddComponent<EyelidMeshGenerator>();
    auto* eye = root->AddComponent<EyePupilOrbit>();
    eye->eyelids = {lid};
    eye->attackOpeningSets = {{{100.0f}}, {{200.0f}}, {{300.0f}}};
    std::vector<float> peaks;
    for (int i = 0; i < hits; ++i) {
        // Hits come 32 frames apart, just as the eyelid pulse ends, while a spin lasts 64. Every
        // second hit therefore lands during a running spin and must still pick a set.
        eye->TriggerSpin();
        for (int f = 0; f < 16; ++f) world.Frame(kFrame);
        peaks.push_back(lid->openingAngle);
        for (int f = 0; f < 16; ++f) world.Frame(kFrame);
    }
    return peaks;
}

TEST(EyePupilOrbitRandom, SameSeedPicksTheSameSetsAndEverySetComesUp) {
    // Exact equality works because the same seed leads to the same arithmetic. The fixed seed also
    // keeps the check that all three sets appear from varying between runs.
    const std::vector<float> first = PeaksAfterSeed(1234u, 30);
    EXPECT_EQ(first, PeaksAfterSeed(1234u, 30));
    for (float peak : {100.0f, 200.0f, 300.0f})
        EXPECT_NE(std::find_if(first.begin(), first.end(), [&](float p) { return std::abs(p - peak) < 1e-3f; }),
                  first.end()) << "set with peak " << peak << " never picked";
}

}  // namespace
