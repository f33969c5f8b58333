// Hit reactions of the controller: impact impulse and its cap, arm recoil, and where staggers go.

#include <cmath>
#include <vector>

#include "engine/core/Random.h"
#include "tests/game/ragdoll/RagdollFixture.h"
#include "tests/game/ragdoll/RagdollMathSupport.h"

namespace RagdollTest {
namespace {

// One report of OnImpactForceApplied. The impulse is mass times gain in speed, not the speed
// itself.
struct Push {
    Engine::RigidBody* body;
    glm::vec3 impulse;
};

/// Records every push the controller reports.
std::vector<Push>& Listen(RagdollController& controller) {
    // Static so that the captureless listener can reach it, which means every call of Listen
    // shares and clears the same vector: a reference from an earlier call shows the newest
    // controller's pushes, and older listeners still write to it.
    static std::vector<Push> pushes;
    pushes.clear();
    controller.OnImpactForceApplied.Add(
        [](Engine::RigidBody* body, const glm::vec3& impulse) { pushes.push_back({body, impulse}); });
    return pushes;
}

TEST(RagdollHitReaction, ImpactImpulseUsesTheShotsMultiplierAndTheCapWhenAllowed) {
    struct Case {
        const char* name;
        bool charged;
        bool capEnabled;
        bool allowed;
        float impactSpeed;
        float expectedSpeedGain;   ///< m/s of the 2 kg body
    };
    // The gain is impact speed times multiplier divided by mass: 1 · 50 / 2 = 25 m/s, charged 1 ·
    // 80 / 2 = 40. The cap of 2 m/s needs both its own switch and the level's permission; with
    // both it cuts 40 to 2, while 0.05 · 50 / 2 = 1.25 lies under it and passes unchanged.
    for (Case c : {Case{"normal", false, false, false, 1.0f, 25.0f},
                   Case{"charged", true, false, false, 1.0f, 40.0f},
                   Case{"capped", true, true, true, 1.0f, 2.0f},
                   Case{"cap not allowed by the level", false, true, false, 1.0f, 25.0f},
                   Case{"cap allowed but off", false, false, true, 1.0f, 25.0f},
                   Case{"below the cap", false, true, true, 0.05f, 1.25f}}) {
        auto settings = DefaultSettings();
        settings->impactForce = {.enabled = true, .multiplier = 50.0f, .chargedMultiplier = 80.0f};
        settings->reactionCap = {.enabled = c.capEnabled, .maxHitVelocity = 2.0f};
        RagdollWorld w;
        FloatingHips rig(w.world, settings);
        // A mass other than 1 keeps impulse and speed gain apart, so reporting one for the other
        // would fail.
        rig.body->SetMass(2.0f);
        rig.controller->SetHitReactionFeaturesAllowed(c.allowed);
        auto& pushes = Listen(*rig.controller);
        // Length 5, to show that only the direction counts: unnormalised, the first case would
        // gain 125 m/s.
        const glm::vec3 direction{3.0f, 0.0f, 4.0f};
        rig.controller->ApplyImpactForce(rig.body, rig.body->worldCenterOfMass(), direction, c.impactSpeed,
                                         c.charged);
        EXPECT_TRUE(Near(rig.body->velocity(), glm::normalize(direction) * c.expectedSpeedGain, 1e-4f)) << c.name;
        ASSERT_EQ(pushes.size(), 1u) << c.name;
        EXPECT_EQ(pushes[0].body, rig.body);
        EXPECT_TRUE(Near(pushes[0].impulse, rig.body->velocity() * 2.0f, 1e-4f)) << c.name << ": reported as impulse";
    }
}

TEST(RagdollHitReaction, ImpactOffTheCentreAlsoSpinsTheBody) {
    auto settings = DefaultSettings();
    settings->impactForce.enabled = true;
    RagdollWorld w;
    FloatingHips rig(w.world, settings);
    // The push along +Z lands 0.2 m above the centre, and up × forward is +X, hence the positive
    // spin about X.
    rig.controller->ApplyImpactForce(rig.body, rig.body->worldCenterOfMass() + glm::vec3(0.0f, 0.2f, 0.0f),
                                     {0.0f, 0.0f, 1.0f}, 0.01f, false);
    EXPECT_GT(rig.body->angularVelocity().x, 0.1f);
}

TEST(RagdollHitReaction, ImpactIsSilentlySkippedWhenDisabledUnaimedOrWithoutABody) {
    auto settings = DefaultSettings();
    RagdollWorld w;
    FloatingHips rig(w.world, settings);
    auto& pushes = Listen(*rig.controller);
    // Three skips in turn: the feature is off, the direction of length 0.005 is too short to aim
    // by, and there is no body. None may report a push or move the hips.
    rig.controller->ApplyImpactForce(rig.body, rig.body->position(), {1.0f, 0.0f, 0.0f}, 10.0f, false);
    // The controller shares this settings object, so switching it here takes effect on the next
    // call.
    settings->impactForce.enabled = true;
    rig.controller->ApplyImpactForce(rig.body, rig.body->position(), {0.005f, 0.0f, 0.0f}, 10.0f, false);
    rig.controller->ApplyImpactForce(nullptr, rig.body->position(), {1.0f, 0.0f, 0.0f}, 10.0f, false);
    EXPECT_TRUE(pushes.empty());
    EXPECT_EQ(rig.body->velocity(), glm::vec3(0.0f));
}

TEST(RagdollHitReaction, ListenersCanBeRemoved) {
    RagdollWorld w;
    auto settings = DefaultSettings();
    settings->impactForce.enabled = true;
    FloatingHips rig(w.world, settings);
    int calls = 0;
    int id = rig.controller->OnImpactForceApplied.Add([&](Engine::RigidBody*, const glm::vec3&) { ++calls; });
    rig.controller->ApplyImpactForce(rig.body, rig.body->position(), {1.0f, 0.0f, 0.0f}, 0.01f, false);
    rig.controller->OnImpactForceApplied.Remove(id);
    EXPECT_FALSE(rig.controller->OnImpactForceApplied.HasListeners());
    rig.controller->ApplyImpactForce(rig.body, rig.body->position(), {1.0f, 0.0f, 0.0f}, 0.01f, false);
    EXPECT_EQ(calls, 1);
}

TEST(RagdollHitReaction, ArmRecoilFlingsBothUpperArmsBackAndUpByChance) {
    struct Case {
        bool enabled;
        float probability;
        bool recoils;
    };
    // Probabilities of 1 and 0 make the draw certain, so whether the arms recoil does not depend
    // on the seed.
    for (Case c : {Case{true, 1.0f, true}, Case{true, 0.0f, false}, Case{false, 1.0f, false}}) {
        auto settings = DefaultSettings();
        settings->limbRecoil = {.enabled = c.enabled, .probability = c.probability, .velocity = 1.5f,
                                .upwardBias = 0.5f, .variance = 0.2f};
        Engine::Random::InitState(11);
        RagdollWorld w;
        auto e = w.Spawn({0.0f, 0.0f, 0.0f}, settings);
        auto& pushes = Listen(*e.controller);
        // The arms may already be moving after the spawn, so only the gain over these values is
        // judged.
        glm::vec3 leftBefore = e.body.upperArmL->velocity(), rightBefore = e.body.upperArmR->velocity();
        const glm::vec3 hitDirection{0.0f, 0.0f, -2.0f};
        e.controller->ApplyLimbRecoil(hitDirection);
        glm::vec3 left = e.body.upperArmL->velocity() - leftBefore, right = e.body.upperArmR->velocity() - rightBefore;
        if (!c.recoils) {
            EXPECT_EQ(left, glm::vec3(0.0f)) << "probability " << c.probability;
            EXPECT_TRUE(pushes.empty());
            continue;
        }
        // The hit direction is brought to unit length before the upward bias of 0.5 is added, so
        // its length of 2 leaves no trace here.
        const glm::vec3 expectedDirection = glm::normalize(glm::vec3(0.0f, 0.5f, -1.0f));
        for (glm::vec3 gain : {left, right}) {
            EXPECT_TRUE(Near(glm::normalize(gain), expectedDirection, 1e-4f));
            // The variance of 0.2 spreads the 1.5 m/s by a fifth either way, from 1.2 to 1.8 m/s.
            EXPECT_GE(glm::length(gain), 1.5f * 0.8f - 1e-4f);
            EXPECT_LE(glm::length(gain), 1.5f * 1.2f + 1e-4f);
        }
        EXPECT_NE(glm::length(left), glm::length(right)) << "one spread draw per arm";
        ASSERT_EQ(pushes.size(), 2u);
        EXPECT_EQ(pushes[0].body, e.body.upperArmL);
        EXPECT_TRUE(Near(pushes[0].impulse, left * e.body.upperArmL->mass(), 1e-4f));
        EXPECT_EQ(pushes[1].body, e.body.upperArmR);
    }
}

TEST(RagdollHitReaction, StaggerGoesToTheWalkerWhileItWalksAndToTheControllerOtherwise) {
    RagdollWorld w;
    FloatingHips rig(w.world, DefaultSettings(), true);
    EXPECT_EQ(rig.walker->starts, 1);
    rig.controller->ApplyStagger(10.0f);
    ASSERT_EQ(rig.walker->staggers.size(), 1u);
    EXPECT_FLOAT_EQ(rig.walker->staggers[0], 10.0f);
    // Handed on to the walker, the stagger must not also weaken the controller, so its shock
    // target stays at 0.
    EXPECT_FLOAT_EQ(rig.controller->DebugShockTargetValue(), 0.0f);

    rig.walker->externallySuspended = true;
    rig.controller->ApplyStagger(10.0f);
    EXPECT_EQ(rig.walker->staggers.size(), 1u);
    // Now the controller takes it itself: an impact speed of 10 gives a shock target of 2, one
    // fifth, and the walker's list does not grow.
    EXPECT_FLOAT_EQ(rig.controller->DebugShockTargetValue(), 2.0f);
}

TEST(RagdollHitReaction, EffectiveSettingsComeFromTheWalkerOnlyWhileItWalks) {
    auto settings = DefaultSettings();
    settings->emergencyStopVelocity = 10.0f;
    settings->collapseDropSpeed = 1.0f;
    RagdollWorld w;
    FloatingHips rig(w.world, settings, true);
    rig.walker->settings->emergencyStopVelocity = 4.0f;
    rig.walker->settings->collapseDropSpeed = 3.0f;
    RagdollController& c = *rig.controller;
    EXPECT_TRUE(c.UseWalkerGlobals());
    EXPECT_FLOAT_EQ(c.EffEmergencyStopVelocity(), 4.0f);
    EXPECT_FLOAT_EQ(c.EffCollapseDropSpeed(), 3.0f);
    // Addresses are compared, so the controller has to return the walker's own records and not
    // copies.
    EXPECT_EQ(c.EffImpactForce(), &rig.walker->settings->impactForce);
    EXPECT_EQ(c.EffLimbRecoil(), &rig.walker->settings->limbRecoil);
    EXPECT_EQ(c.EffFallDetection(), &rig.walker->settings->fallDetection);

    rig.walker->externallySuspended = true;
    EXPECT_FALSE(c.ActiveWalkerEnabled());
    EXPECT_FLOAT_EQ(c.EffEmergencyStopVelocity(), 10.0f);
    EXPECT_EQ(c.EffImpactForce(), &settings->impactForce);
    EXPECT_EQ(c.EffFallDetection(), &rig.walker->settings->fallDetection) << "suspension does not end fall detection";

    rig.walker->externallySuspended = false;
    // A walker that walks but has no settings cannot supply any, so the controller's own values
    // apply again. Fall detection has no such fallback, and callers get null.
    rig.walker->settings.reset();
    EXPECT_TRUE(c.ActiveWalkerEnabled());
    EXPECT_FALSE(c.UseWalkerGlobals());
    EXPECT_FLOAT_EQ(c.EffCollapseDropSpeed(), 1.0f);
    EXPECT_EQ(c.EffFallDetection(), nullptr);

    // The switch is passed on to the walker's own flag as well.
    c.SetSpinGuardEnabled(false);
    EXPECT_FALSE(rig.walker->spinGuardCap);
}

}  // namespace
}  // namespace RagdollTest
