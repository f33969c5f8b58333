// The controller's standing control on a real humanoid ragdoll in Bullet.

#include <cmath>
#include <functional>

#include "engine/core/Random.h"
#include "engine/physics/Joint.h"
#include "tests/game/ragdoll/RagdollFixture.h"
#include "tests/game/ragdoll/RagdollMathSupport.h"

namespace RagdollTest {
namespace {

TEST(RagdollStanding, ControlledRagdollStaysUprightWhileAnUncontrolledOneFalls) {
    RagdollWorld w;
    auto controlled = w.Spawn({0.0f, 0.0f, 0.0f}, DefaultSettings());
    // Left without control, and 3 m away so that the two bodies do not touch.
    auto passive = w.Spawn({3.0f, 0.0f, 0.0f}, nullptr, false);
    // The extremes of the whole 5 s are judged, not the final pose, so a passing stumble fails
    // too; 10 m is simply higher than the hips start.
    float worstTilt = 0.0f, lowestHips = 10.0f;
    for (int i = 0; i < 250; ++i) {
        w.Step();
        worstTilt = std::max(worstTilt, Tilt(controlled.body.hips));
        lowestHips = std::min(lowestHips, controlled.body.hips->position().y);
    }
    EXPECT_LT(worstTilt, 20.0f);
    EXPECT_GT(lowestHips, 0.85f);
    EXPECT_LT(Tilt(controlled.body.chest), 35.0f);
    EXPECT_FALSE(controlled.controller->DebugEmergencyStop());
    EXPECT_LT(passive.body.hips->position().y, 0.5f) << "without control the ragdoll crumples";
}

}  // namespace
}  // namespace RagdollTest

namespace RagdollTest {
namespace {

using Engine::Math::kUp;

glm::vec3 Horizontal(glm::vec3 v) {
    v.y = 0.0f;
    return v;
}

TEST(RagdollStanding, HitMakesItStaggerThenShockDecaysAndItStandsAgain) {
    auto settings = DefaultSettings();
    settings->impactForce.enabled = true;
    settings->reactionCap.enabled = true;
    settings->reactionCap.maxHitVelocity = 2.0f;
    RagdollWorld w;
    auto e = w.Spawn({0.0f, 0.0f, 0.0f}, settings);
    // The cap needs the level's permission besides its own switch; without it the blow to the
    // chest would land at full strength.
    e.controller->SetHitReactionFeaturesAllowed(true);
    w.Run(1.0f);
    glm::vec3 hipsBefore = e.body.hips->position();

    // An impact speed of 5 gives a shock target of 1, one fifth. The target is set at once, but
    // the shock itself changes only in a step.
    e.controller->ApplyStagger(5.0f);
    EXPECT_FLOAT_EQ(e.controller->DebugShockTargetValue(), 1.0f);
    e.controller->ApplyImpactForce(e.body.chest, e.body.chest->worldCenterOfMass(), {0.0f, 0.0f, 1.0f}, 5.0f, false);
    // Each step copies the target into the shock and then multiplies the target by 0.94, so the
    // shock reads 1, then 0.94, then 0.8836, one step behind the target.
    w.Step();
    EXPECT_FLOAT_EQ(e.controller->DebugShockValue(), 1.0f) << "the shock reaches the target on the next step";
    EXPECT_FLOAT_EQ(e.controller->DebugShockTargetValue(), 0.94f);
    w.Step();
    EXPECT_FLOAT_EQ(e.controller->DebugShockValue(), 0.94f);

    float largestSway = 0.0f, previousShock = e.controller->DebugShockValue();
    // After these 100 steps the shock stands at 0.94^101, about 0.002, well under the 0.01 asked
    // for below.
    for (int i = 0; i < 100; ++i) {
        w.Step();
        EXPECT_LT(e.controller->DebugShockValue(), previousShock) << "decays every step, step " << i;
        previousShock = e.controller->DebugShockValue();
        largestSway = std::max(largestSway, glm::length(Horizontal(e.body.hips->position() - hipsBefore)));
    }
    EXPECT_GT(largestSway, 0.03f) << "the hit pushes the body off its stance";
    EXPECT_LT(e.controller->DebugShockValue(), 0.01f) << "after 2 s the shock is all but gone";
    w.Run(3.0f);
    EXPECT_GT(e.body.hips->position().y, 0.85f);
    EXPECT_LT(Tilt(e.body.hips), 20.0f);
}

/// Hips at 30° and at rest: one step's change of angular speed is the applied torque's share.
float TorqueShare(const std::function<void(RagdollController&, Engine::RigidBody&)>& prepare,
                  std::shared_ptr<RagdollControllerSettings> settings = DefaultSettings()) {
    // Two passes in fresh worlds: the first undisturbed, the second after prepare. Gains, inertia
    // and step length are the same in both, so they cancel in the quotient and only the
    // controller's strength factor remains.
    float speeds[2];
    for (int pass = 0; pass < 2; ++pass) {
        RagdollWorld w;
        FloatingHips rig(w.world, settings);
        rig.Tilt(30.0f);
        if (pass == 1) prepare(*rig.controller, *rig.body);
        rig.controller->ManualFixedUpdate(0.02f);
        // The speed given by prepare is only for the controller to measure. It is cleared before
        // the world steps so that both passes move on from rest.
        rig.body->SetVelocity(glm::vec3(0.0f));
        w.Step();
        // The hips start without spin, so the spin after one step is proportional to the torque;
        // it is negative because the torque works against a tilt of +30° about X.
        speeds[pass] = rig.body->angularVelocity().x;
    }
    EXPECT_LT(speeds[0], -1.0f) << "unshocked, the hips turn back upright";
    return speeds[1] / speeds[0];
}

TEST(RagdollStanding, PidFactorFollowsShockEmergencyStopAndStaggerResistance) {
    struct Case {
        const char* name;
        float impactSpeed;     ///< stagger before the step
        float hipsSpeed;       ///< hips speed during the step, m/s
        float resistance;      ///< hipsStaggerResistance
        float expectedShare;
    };
    const float e6 = std::exp(-6.0f);
    // The strength left is f + (1 − f) · r, where f is e^(−impactSpeed / 5), or 0 in an emergency
    // stop, and r is the resistance limited to 1. For a hit at 30 m/s f is about 0.0025, so a
    // resistance of 0.5 gives about 0.501. The speed of 10.5 m/s lies just over the stop's limit
    // of 10, where a resistance of 0.25 leaves 0.25.
    for (Case c : {Case{"no shock", 0.0f, 0.0f, 0.0f, 1.0f},
                   Case{"shock 1", 5.0f, 0.0f, 0.0f, std::exp(-1.0f)},
                   Case{"hit at 30 m/s", 30.0f, 0.0f, 0.0f, e6},
                   Case{"resistance half", 30.0f, 0.0f, 0.5f, e6 + (1.0f - e6) * 0.5f},
                   Case{"resistance above 1 counts as 1", 30.0f, 0.0f, 3.0f, 1.0f},
                   Case{"emergency stop", 0.0f, 10.5f, 0.0f, 0.0f},
                   Case{"emergency stop with resistance", 0.0f, 10.5f, 0.25f, 0.25f}}) {
        auto settings = DefaultSettings();
        settings->hipsStaggerResistance = c.resistance;
        float share = TorqueShare(
            [&](RagdollController& controller, Engine::RigidBody& body) {
                controller.ApplyStagger(c.impactSpeed);
                body.SetVelocity({c.hipsSpeed, 0.0f, 0.0f});
            },
            settings);
        EXPECT_NEAR(share, c.expectedShare, 2e-3f * std::max(c.expectedShare, 0.01f) + 1e-5f) << c.name;
    }
}

TEST(RagdollStanding, EmergencyStopOnAboveTheSpeedLimitOrWhenThrownUpwards) {
    RagdollWorld w;
    FloatingHips rig(w.world, DefaultSettings());
    struct Case { glm::vec3 velocity; bool stop; };
    // Exactly 10 m/s is still allowed, and the limit applies to the length of the velocity,
    // whichever way it points. The last case follows a stop, so it also shows that the stop lifts
    // once the speed drops.
    for (Case c : {Case{{10.0f, 0.0f, 0.0f}, false}, Case{{10.01f, 0.0f, 0.0f}, true}, Case{{0.0f, 0.0f, -9.9f}, false}}) {
        rig.body->SetVelocity(c.velocity);
        rig.controller->ManualFixedUpdate(0.02f);
        EXPECT_EQ(rig.controller->DebugEmergencyStop(), c.stop) << "speed " << glm::length(c.velocity);
        EXPECT_FLOAT_EQ(rig.controller->DebugPidFactor(), c.stop ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(rig.controller->DebugHipsSpeed(), glm::length(c.velocity));
    }
    // Rising at 8 m/s: the leaky integral (I + 8 · 0.02) · 0.99 passes 1.0 on the seventh step.
    rig.controller->ResetPids();
    // The integral is about 0.927 after six steps and 1.076 after seven. At 8 m/s the plain speed
    // limit of 10 is not reached, so only the integral can cause the stop.
    for (int step = 1; step <= 8; ++step) {
        rig.body->SetVelocity({0.0f, 8.0f, 0.0f});
        rig.controller->ManualFixedUpdate(0.02f);
        EXPECT_EQ(rig.controller->DebugEmergencyStop(), step >= 7) << "step " << step << " integral "
                                                                   << rig.controller->DebugIntegratedVelY();
    }
}

TEST(RagdollStanding, SpinGuardCapsEveryBodyOfTheEnemy) {
    struct Case {
        bool guardEnabled;
        bool kinematic;
        bool collapsed;
        float expectedSpin, expectedSpeed;
    };
    // The caps are 20 rad/s and 40 m/s. A kinematic body is expected to read as standing still,
    // and a collapsed enemy is still guarded.
    for (Case c : {Case{true, false, false, 20.0f, 40.0f}, Case{false, false, false, 45.0f, 60.0f},
                   Case{true, true, false, 0.0f, 0.0f}, Case{true, false, true, 20.0f, 40.0f}}) {
        RagdollWorld w;
        auto e = w.Spawn({0.0f, 0.0f, 0.0f}, DefaultSettings());
        e.controller->SetSpinGuardEnabled(c.guardEnabled);
        if (c.collapsed) e.controller->Collapse();
        // The forearm is not driven, but the guard covers every body under the controller.
        Engine::RigidBody* arm = e.body.lowerArmL;
        arm->SetIsKinematic(c.kinematic);
        // Slanted directions tell scaling from clamping each component: 45 rad/s is (15, 30, 30),
        // which has to shrink to about (6.7, 13.3, 13.3), where clamping would give (15, 20, 20)
        // and turn the axis.
        const glm::vec3 spinAxis = glm::normalize(glm::vec3(1.0f, 2.0f, 2.0f));
        const glm::vec3 heading = glm::normalize(glm::vec3(0.0f, 3.0f, 4.0f));
        arm->SetAngularVelocity(spinAxis * 45.0f);
        arm->SetVelocity(heading * 60.0f);
        e.controller->ManualFixedUpdate(0.02f);
        std::string name = std::string("guard ") + (c.guardEnabled ? "on" : "off") + (c.kinematic ? " kinematic" : "") +
                           (c.collapsed ? " collapsed" : "");
        EXPECT_NEAR(glm::length(arm->angularVelocity()), c.expectedSpin, 1e-3f) << name;
        EXPECT_NEAR(glm::length(arm->velocity()), c.expectedSpeed, 1e-3f) << name;
        if (c.expectedSpin > 0.0f) {
            EXPECT_TRUE(Near(glm::normalize(arm->angularVelocity()), spinAxis, 1e-4f)) << name << ": same axis";
            EXPECT_TRUE(Near(glm::normalize(arm->velocity()), heading, 1e-4f)) << name << ": same heading";
        }
    }
}

TEST(RagdollStanding, SpinGuardCapsJustAboveTheCapAndLeavesJustBelowAlone) {
    struct Case {
        float speedOverCap;
        bool capped;
    };
    // The cap itself is permitted, and anything up to it must come through bit for bit; 1.0002 is
    // a spin of 20.004 rad/s and is cut to the cap.
    for (Case c : {Case{0.9994f, false}, Case{0.9996f, false}, Case{1.0f, false}, Case{1.0002f, true}, Case{3.0f, true}}) {
        RagdollWorld w;
        auto e = w.Spawn({0.0f, 0.0f, 0.0f}, DefaultSettings());
        Engine::RigidBody* arm = e.body.lowerArmL;
        const float cap = e.controller->angularVelocityCap;
        arm->SetAngularVelocity(glm::vec3(0.0f, 0.0f, cap * c.speedOverCap));
        arm->SetVelocity(glm::vec3(e.controller->linearVelocityCap * c.speedOverCap, 0.0f, 0.0f));
        // Read back from the body, so that the exact comparison is with what it holds, not with
        // the product passed in.
        const glm::vec3 spin = arm->angularVelocity(), velocity = arm->velocity();
        e.controller->ManualFixedUpdate(0.02f);
        if (c.capped) {
            EXPECT_FLOAT_EQ(arm->angularVelocity().z, cap) << c.speedOverCap;
            EXPECT_FLOAT_EQ(arm->velocity().x, e.controller->linearVelocityCap) << c.speedOverCap;
        } else {
            EXPECT_EQ(arm->angularVelocity(), spin) << c.speedOverCap;
            EXPECT_EQ(arm->velocity(), velocity) << c.speedOverCap;
        }
    }
}

TEST(RagdollStanding, SpinGuardDropsBodiesDestroyedBetweenSteps) {
    RagdollWorld w;
    auto e = w.Spawn({0.0f, 0.0f, 0.0f}, DefaultSettings());
    // One ordinary step first, so the guard already has its list when bodies vanish from it.
    w.Step();
    Engine::RigidBody* right = e.body.lowerArmR;
    const glm::vec3 spin = glm::normalize(glm::vec3(1.0f, 2.0f, 2.0f)) * 45.0f;
    // The guard keeps its bodies between steps; one destroyed alone, then one with its object,
    // must drop out of the very next step while the others are still capped.
    w.world.DestroyImmediate(e.body.lowerArmL);
    right->SetAngularVelocity(spin);
    e.controller->ManualFixedUpdate(0.02f);
    EXPECT_NEAR(glm::length(right->angularVelocity()), 20.0f, 1e-3f);
    w.world.DestroyImmediate(right->gameObject());
    e.body.hips->SetAngularVelocity(spin);
    e.controller->ManualFixedUpdate(0.02f);
    EXPECT_NEAR(glm::length(e.body.hips->angularVelocity()), 20.0f, 1e-3f);
}

TEST(RagdollStanding, BoneWithoutItsJointIsReleasedAndTheRestKeepsStanding) {
    RagdollWorld w;
    auto e = w.Spawn({0.0f, 0.0f, 0.0f}, DefaultSettings());
    w.Run(0.5f);
    // Only the joint goes; the arm's body stays. Number 6 is the left upper arm, and the
    // controller has to clear its field as well as stop driving it.
    Engine::DestroyImmediate(e.body.upperArmL->gameObject()->GetComponent<Engine::Joint>());
    w.Step();
    EXPECT_FALSE(e.controller->IsBoneControlled(6));
    EXPECT_FALSE(e.controller->upperArmL);
    for (int bone : {0, 1, 2, 3, 4, 5, 7}) EXPECT_TRUE(e.controller->IsBoneControlled(bone)) << "bone " << bone;
    w.Run(3.0f);
    EXPECT_GT(e.body.hips->position().y, 0.85f);

    e.controller->DisableControl(e.body.head->gameObject());
    EXPECT_FALSE(e.controller->IsBoneControlled(5));
    EXPECT_FALSE(e.controller->head);
    e.controller->DisableControl(e.body.hips->gameObject());
    // This reading is refreshed in a step only while the hips are held, so an unchanged value over
    // 3 s shows that the steps end before it.
    float frozenSpeed = e.controller->DebugHipsSpeed();
    w.Run(3.0f);
    EXPECT_FLOAT_EQ(e.controller->DebugHipsSpeed(), frozenSpeed) << "without hips each step ends after the spin guard";
    EXPECT_LT(e.body.hips->position().y, 0.6f) << "released at the hips, the legs alone cannot hold it";
}

TEST(RagdollStanding, MissingSettingsLogsAndLeavesOnlyTheSpinGuard) {
    // Listening starts before the spawn, because the message is logged while the controller is
    // being set up.
    ErrorLog errors;
    RagdollWorld w;
    auto e = w.Spawn({0.0f, 0.0f, 0.0f}, nullptr);
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_EQ(errors.messages[0],
              "[RagdollController] settings が未アサインです。RagdollControllerSettings アセットを Inspector で割り当ててください。");
    // None of the eight driven bones is taken on, yet all 11 bodies are gathered, which is what
    // lets the guard still cut the head's 30 rad/s to 20.
    for (int bone = 0; bone < 8; ++bone) EXPECT_FALSE(e.controller->IsBoneControlled(bone));
    EXPECT_EQ(e.controller->GovernedBones().size(), 11u);
    e.body.head->SetAngularVelocity({0.0f, 30.0f, 0.0f});
    e.controller->ManualFixedUpdate(0.02f);
    EXPECT_NEAR(glm::length(e.body.head->angularVelocity()), 20.0f, 1e-3f);
    w.Run(3.0f);
    EXPECT_LT(e.body.hips->position().y, 0.6f);
}

/// Positions of every bone after a standing second, a hit and three more seconds.
std::vector<glm::vec3> HitScenario() {
    auto settings = DefaultSettings();
    settings->impactForce.enabled = true;
    settings->limbRecoil.enabled = true;
    // The recoil draws random numbers, so both runs need the same seed to be comparable.
    Engine::Random::InitState(7);
    RagdollWorld w;
    auto e = w.Spawn({0.0f, 0.0f, 0.0f}, settings);
    w.Run(1.0f);
    e.controller->ApplyStagger(3.0f);
    e.controller->ApplyImpactForce(e.body.chest, e.body.chest->position(), {1.0f, 0.0f, 0.5f}, 0.05f, false);
    e.controller->ApplyLimbRecoil({1.0f, 0.0f, 0.5f});
    w.Run(3.0f);
    std::vector<glm::vec3> out;
    for (const auto& bone : e.controller->GovernedBones()) out.push_back(bone->position());
    return out;
}

// Compared without tolerance: 4 s of simulation, a stagger, a blow and the recoil have to repeat
// exactly.
TEST(RagdollStanding, RunsAreDeterministic) {
    std::vector<glm::vec3> first = HitScenario();
    std::vector<glm::vec3> second = HitScenario();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i], second[i]) << "bone " << i << ": " << ToString(first[i]) << " vs " << ToString(second[i]);
}

}  // namespace
}  // namespace RagdollTest

namespace RagdollTest {
namespace {

/// One step's spin of a thigh at its natural pose under leaning, deeply shocked hips: the brace's
/// bend of the thigh goal, or none. The thigh hangs on a free joint at a fixed point so nothing
/// but its own torque turns it.
glm::vec3 ThighSpinUnderShock(bool braceEnabled, bool featuresAllowed) {
    auto settings = DefaultSettings();
    settings->brace.enabled = braceEnabled;
    settings->upperLegStaggerResistance = 1.0f;   // full strength, so the goal shows undimmed
    RagdollWorld w;
    FloatingHips rig(w.world, settings);
    Engine::GameObject* thighObject = w.world.CreateObject("UpperLegL", rig.root->transform());
    thighObject->transform()->SetPosition({2.0f, 5.0f, 0.0f});
    thighObject->AddComponent<Engine::SphereCollider>()->SetRadius(0.1f);
    auto* thigh = thighObject->AddComponent<Engine::RigidBody>();
    thigh->SetUseGravity(false);
    // A bone without a joint is let go by the controller, so the thigh needs one even though
    // nothing limits it.
    thighObject->AddComponent<Engine::ConfigurableJoint>();
    rig.controller->upperLegL = thigh;
    rig.controller->ManualStart();
    rig.controller->SetHitReactionFeaturesAllowed(featuresAllowed);
    rig.Tilt(30.0f);   // leaning forward: the hips' up axis tips towards +Z
    // An impact speed of 30 gives a shock of 6; the hips keep e^(−6) of their strength, and the
    // weakness that scales the brace is about 0.9975.
    rig.controller->ApplyStagger(30.0f);
    rig.controller->ManualFixedUpdate(0.02f);
    w.Step();
    return thigh->angularVelocity();
}

TEST(RagdollStanding, BraceBendsTheThighsOnlyWhenEnabledAndAllowed) {
    // Without the bend the thigh's goal is the pose it already has, so no torque arises.
    EXPECT_LT(glm::length(ThighSpinUnderShock(false, true)), 1e-3f);
    EXPECT_LT(glm::length(ThighSpinUnderShock(true, false)), 1e-3f) << "the level has not allowed hit reactions";
    glm::vec3 spin = ThighSpinUnderShock(true, true);
    // Weakness ≈ 1 − e^(−6): the goal is ≈ 15° about world up × lean direction = +X.
    const float expected = 100.0f * (15.0f * (1.0f - std::exp(-6.0f))) * Engine::Math::kDeg2Rad * 0.02f;
    // In numbers this is 100 · 14.96° in radians · 0.02 s, about 0.522 rad/s, all of it about X.
    EXPECT_NEAR(spin.x, expected, 0.02f * expected) << ToString(spin);
    EXPECT_NEAR(spin.y, 0.0f, 1e-3f);
    EXPECT_NEAR(spin.z, 0.0f, 1e-3f);
}

TEST(RagdollStanding, HeadLooksAtItsTargetWhenAsked) {
    RagdollWorld w;
    FloatingHips rig(w.world, DefaultSettings());
    Engine::GameObject* headObject = w.world.CreateObject("Head", rig.root->transform());
    headObject->transform()->SetPosition({0.0f, 6.0f, 0.0f});
    headObject->AddComponent<Engine::SphereCollider>()->SetRadius(0.1f);
    auto* head = headObject->AddComponent<Engine::RigidBody>();
    head->SetUseGravity(false);
    headObject->AddComponent<Engine::ConfigurableJoint>();
    Engine::GameObject* target = w.world.CreateObject("Target");
    // At the head's own height, so the turn is purely about Y, and swinging from +Z to +X is a
    // positive one.
    target->transform()->SetPosition({5.0f, 6.0f, 0.0f});   // to the head's right
    rig.controller->head = head;
    // The target is set from the start but must have no effect until enableHeadLookAt is on.
    rig.controller->headLookAtTarget = target;
    rig.controller->ManualStart();

    rig.controller->ManualFixedUpdate(0.02f);
    w.Step();
    EXPECT_LT(glm::length(head->angularVelocity()), 1e-4f) << "looking ahead, the head is where it should be";
    rig.controller->enableHeadLookAt = true;
    rig.controller->ManualFixedUpdate(0.02f);
    w.Step();
    EXPECT_GT(head->angularVelocity().y, 0.5f) << "turns right about world up: " << ToString(head->angularVelocity());
}

}  // namespace
}  // namespace RagdollTest
