// Fall detection (walker enemies) and the collapse that gives up the whole body.

#include <algorithm>
#include <iterator>
#include <vector>

#include "tests/game/ragdoll/RagdollFixture.h"

namespace RagdollTest {
namespace {

TEST(RagdollFall, FallStartsAtTheTiltThresholdAndEndsAfterTheHoldOnceNearlyUpright) {
    RagdollWorld w;
    FloatingHips rig(w.world, DefaultSettings(), true);
    RagdollController& c = *rig.controller;
    // Puts the hips at the angle and at rest before each controller step, so torque from earlier
    // steps cannot change the tilt under test.
    auto stepAt = [&](float degrees) {
        rig.Tilt(degrees);
        c.ManualFixedUpdate(0.02f);
    };
    stepAt(59.0f);
    EXPECT_FALSE(c.DebugIsFallen());
    EXPECT_NEAR(c.DebugTiltAngle(), 59.0f, 1e-2f);
    EXPECT_EQ(rig.walker->steps, 1) << "walking, the walker runs the step";

    stepAt(60.5f);
    EXPECT_TRUE(c.DebugIsFallen());
    EXPECT_TRUE(rig.walker->externallySuspended);
    EXPECT_EQ(rig.walker->steps, 1) << "fallen, the standing mode runs instead";

    // The hold of 0.3 s runs out on the 15th step; nearly upright before that changes nothing.
    int steps = 0;
    // The limit of 40 steps keeps the test from hanging if the fall does not end. The expected 15
    // is 0.3 / 0.02 and may be off by one through rounding.
    while (c.DebugIsFallen() && steps < 40) {
        stepAt(10.0f);
        ++steps;
    }
    EXPECT_NEAR(steps, 15, 1);
    EXPECT_FALSE(rig.walker->externallySuspended);

    stepAt(70.0f);
    ASSERT_TRUE(c.DebugIsFallen());
    // Thirty steps are 0.6 s, twice the hold, so by now the angle alone keeps the controller
    // fallen, and a single step at 19.9° is enough to end it.
    for (int i = 0; i < 30; ++i) stepAt(25.0f);
    EXPECT_TRUE(c.DebugIsFallen()) << "25° is past the 20° recovery threshold";
    stepAt(19.9f);
    EXPECT_FALSE(c.DebugIsFallen());
}

TEST(RagdollFall, FallEndsAtOnceWhenFallDetectionStopsApplying) {
    RagdollWorld w;
    FloatingHips rig(w.world, DefaultSettings(), true);
    rig.Tilt(80.0f);
    rig.controller->ManualFixedUpdate(0.02f);
    ASSERT_TRUE(rig.controller->DebugIsFallen());
    // The hips stay at 80° and the fall is just one 0.02 s step old, so neither the angle nor the
    // hold could end it; the switch alone does.
    rig.walker->settings->fallDetection.enabled = false;
    rig.controller->ManualFixedUpdate(0.02f);
    EXPECT_FALSE(rig.controller->DebugIsFallen());
    EXPECT_FALSE(rig.walker->externallySuspended);
}

TEST(RagdollFall, WithoutAWalkerTippingOverIsNoFall) {
    RagdollWorld w;
    FloatingHips rig(w.world, DefaultSettings());
    rig.Tilt(90.0f);
    rig.controller->ManualFixedUpdate(0.02f);
    EXPECT_FALSE(rig.controller->DebugIsFallen());
}

TEST(RagdollFall, PushedOverWalkerFallsAndOnlyRecoversOnceUpright) {
    RagdollWorld w;
    auto e = w.Spawn({0.0f, 0.0f, 0.0f}, DefaultSettings(), true, true);
    // The stand-in walker drives nothing: in walker mode the body is limp, and a push topples it.
    e.body.chest->AddForce({0.0f, 0.0f, 2.0f}, Engine::ForceMode::VelocityChange);
    int falls = 0, fallenSteps = 0, walkerStepsWhileFallen = 0;
    bool wasFallen = false;
    for (int i = 0; i < 400; ++i) {
        // Read before the step, so that the difference afterwards shows whether the walker ran in
        // this one.
        int walkerSteps = e.walker->steps;
        w.Step();
        RagdollController& c = *e.controller;
        if (c.DebugIsFallen() && !wasFallen) {
            ++falls;
            fallenSteps = 0;
            EXPECT_GE(c.DebugTiltAngle(), 60.0f) << "step " << i;
            EXPECT_TRUE(e.walker->externallySuspended);
        }
        if (c.DebugIsFallen()) {
            ++fallenSteps;
            // wasFallen still holds the state before this step, so the step that starts a fall is
            // left out here, though fallenSteps counts it.
            if (wasFallen) walkerStepsWhileFallen += e.walker->steps - walkerSteps;
        }
        if (!c.DebugIsFallen() && wasFallen) {
            EXPECT_GE(fallenSteps, 15) << "a fall lasts at least 0.3 s";
            EXPECT_LE(c.DebugTiltAngle(), 20.0f) << "recovered only when nearly upright";
            EXPECT_FALSE(e.walker->externallySuspended);
        }
        wasFallen = c.DebugIsFallen();
    }
    // Without this the checks inside the loop could pass with no fall at all.
    EXPECT_GE(falls, 1);
    EXPECT_EQ(walkerStepsWhileFallen, 0);
}

TEST(RagdollCollapse, CollapseDropsEveryBoneReleasesControlAndSuspendsTheWalker) {
    struct Case {
        const char* name;
        bool walking;       ///< the walker's settings give the drop speed
        float expectedDrop;
    };
    for (Case c : {Case{"standing", false, 1.5f}, Case{"walking", true, 3.0f}, Case{"no drop", false, 0.0f}}) {
        auto settings = DefaultSettings();
        settings->collapseDropSpeed = c.expectedDrop == 0.0f ? 0.0f : 1.5f;
        RagdollWorld w;
        auto e = w.Spawn({0.0f, 0.0f, 0.0f}, settings, true, true);
        // Set in all three cases to show which setting wins: a suspended walker counts as not
        // walking and leaves the controller's own 1.5 or 0 in force, while a walking one brings
        // its 3.0.
        e.walker->settings->collapseDropSpeed = 3.0f;
        e.walker->settings->fallDetection.enabled = false;   // keeps the limp walker walking
        e.walker->externallySuspended = !c.walking;
        w.Run(0.5f);
        std::vector<glm::vec3> before;
        // Taken in the order of GovernedBones(), and no step runs before the velocities are read
        // again, so index i matches and the difference is the drop alone, without gravity.
        for (const auto& bone : e.controller->GovernedBones()) before.push_back(bone->velocity());
        e.controller->Collapse();
        const auto& bones = e.controller->GovernedBones();
        // A sample of the eight driven bones. The lower left arm checked below is governed too but
        // not among them, so its velocity must not change at all.
        const Engine::RigidBody* driven[] = {e.body.hips, e.body.upperLegL, e.body.lowerLegR, e.body.head,
                                             e.body.upperArmR};
        for (std::size_t i = 0; i < bones.size(); ++i) {
            bool isDriven = std::find(std::begin(driven), std::end(driven), bones[i].get()) != std::end(driven);
            if (isDriven) {
                EXPECT_NEAR(bones[i]->velocity().y - before[i].y, -c.expectedDrop, 1e-4f) << c.name << " bone " << i;
            }
            if (bones[i].get() == e.body.lowerArmL) {
                EXPECT_EQ(bones[i]->velocity(), before[i]) << "only the eight driven bones drop";
            }
        }
        for (int bone = 0; bone < 8; ++bone) EXPECT_FALSE(e.controller->IsBoneControlled(bone)) << c.name;
        EXPECT_TRUE(e.walker->externallySuspended) << c.name;
        // Gives the body time to sink, and a suspension that wears off time to show.
        w.Run(3.0f);
        EXPECT_LT(e.body.hips->position().y, 0.6f) << c.name << ": a passive ragdoll now";
        EXPECT_TRUE(e.walker->externallySuspended) << c.name << ": for good";
    }
}

}  // namespace
}  // namespace RagdollTest
