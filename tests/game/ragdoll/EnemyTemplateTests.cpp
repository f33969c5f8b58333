// The shipped humanoid enemy templates, instantiated into a real world and stepped by their own
// RagdollRoot through the engine's physics loop.

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "game/ragdoll/BodyPartHp.h"
#include "game/ragdoll/EyePupilOrbit.h"
#include "game/ragdoll/RagdollRoot.h"
#include "tests/game/ragdoll/EnemyTemplateFixture.h"

namespace RagdollTest {
namespace {

using Engine::Math::AngleAxis;
using Engine::Math::kUp;

const char* const kAllKinds[] = {"StandingEnemy", "WalkingEnemy", "HeavyEnemy"};
constexpr float kUprightTilt = 15.0f;   // degrees of hips tilt that still count as upright
constexpr float kStandingHipsHeight = 0.8f;   // m; the hips stand at 0.94 m

bool Upright(const EnemyWorld::Enemy& e) {
    return TiltOf(e.hips) < kUprightTilt && e.hips->position().y > kStandingHipsHeight && !e.controller->DebugIsFallen();
}

TEST(EnemyTemplates, EveryKindIsAJointedHumanoidOnTheEnemyLayerWithItsPartsWired) {
    const std::vector<std::string> driven = {"Hips", "Hips/UpperLegL", "Hips/UpperLegR", "Hips/UpperLegL/LowerLegL",
                                             "Hips/UpperLegR/LowerLegR", "Hips/Chest/Head", "Hips/Chest/UpperArmL",
                                             "Hips/Chest/UpperArmR"};
    for (const char* kind : kAllKinds) {
        SCOPED_TRACE(kind);
        EnemyWorld w;
        auto e = w.Spawn(kind);
        ASSERT_NE(e.root, nullptr);
        w.Step();   // joints connect once their bodies are in the simulation
        ASSERT_NE(e.controller, nullptr);
        ASSERT_NE(e.root->GetComponent<PIDRagdoll::RagdollRoot>(), nullptr);
        ASSERT_NE(e.health, nullptr);
        EXPECT_NE(e.controller->settings, nullptr);
        const std::vector<Engine::Ref<Engine::RigidBody>*> bones = {
            &e.controller->hips,      &e.controller->upperLegL, &e.controller->upperLegR, &e.controller->lowerLegL,
            &e.controller->lowerLegR, &e.controller->head,      &e.controller->upperArmL, &e.controller->upperArmR};
        for (std::size_t i = 0; i < bones.size(); ++i)
            EXPECT_EQ(bones[i]->get(), e.Bone(driven[i])) << "controller bone " << driven[i];
        EXPECT_EQ(e.health->hips.get(), e.hips);

        const bool walks = std::string(kind) == "WalkingEnemy";
        ASSERT_EQ(e.walker != nullptr, walks);
        if (walks) {
            EXPECT_EQ(e.controller->walkerFkPid.Owner(), e.walker) << "the controller's walker comes from the template";
            EXPECT_TRUE(e.controller->ActiveWalkerEnabled());
            EXPECT_EQ(e.walker->footL.get(), e.root->transform()->Find("Hips/UpperLegL/LowerLegL/FootL")->gameObject());
            EXPECT_EQ(e.walker->footR.get(), e.root->transform()->Find("Hips/UpperLegR/LowerLegR/FootR")->gameObject());
            EXPECT_EQ(e.walker->upperArmL.get(), e.controller->upperArmL.get());
        }

        // Separate bodies, each but the hips jointed to its parent bone.
        auto bodies = e.root->GetComponentsInChildren<Engine::RigidBody>(true);
        EXPECT_EQ(bodies.size(), 11u);
        for (Engine::RigidBody* body : bodies) {
            Engine::GameObject* object = body->gameObject();
            auto* joint = object->GetComponent<Engine::ConfigurableJoint>();
            if (body == e.hips) {
                EXPECT_EQ(joint, nullptr);
                continue;
            }
            ASSERT_NE(joint, nullptr) << object->name;
            EXPECT_TRUE(joint->IsConnected()) << object->name;
            EXPECT_EQ(joint->connectedBody.get(),
                      object->transform()->parent()->gameObject()->GetComponent<Engine::RigidBody>())
                << object->name;
        }
        for (Engine::Collider* collider : e.root->GetComponentsInChildren<Engine::Collider>(true))
            EXPECT_EQ(collider->gameObject()->layer(), 13) << collider->gameObject()->name;

        auto parts = e.root->GetComponentsInChildren<Game::BodyPartHp>(true);
        EXPECT_EQ(parts.size(), 11u) << "every bone is a body part";
        for (Game::BodyPartHp* part : parts) {
            // Losing the head, the trunk or a leg leaves a body that cannot stand again, so those
            // parts end the enemy; an arm can go.
            const bool arm = part->gameObject()->name.find("Arm") != std::string::npos;
            EXPECT_EQ(part->disconnectsAll, !arm) << part->gameObject()->name;
            EXPECT_GT(part->CurrentHp(), 0);
            EXPECT_NE(part->GetEyePupilOrbit(), nullptr) << "hits on " << part->gameObject()->name << " spin the eyes";
            EXPECT_NE(part->ChildRenderer(), nullptr) << part->gameObject()->name;
        }
        auto* eyes = e.root->GetComponent<Game::EyePupilOrbit>();
        ASSERT_NE(eyes, nullptr);
        ASSERT_EQ(eyes->targetRenderers.size(), 2u);
        ASSERT_EQ(eyes->eyelids.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(eyes->targetRenderers[static_cast<std::size_t>(i)]) << "eye " << i;
            EXPECT_TRUE(eyes->eyelids[static_cast<std::size_t>(i)]) << "eyelid " << i;
        }
    }
}

TEST(EnemyTemplates, LeftAloneOnFlatGroundItStaysUprightAndInPlaceFor20s) {
    for (const char* kind : {"StandingEnemy", "HeavyEnemy"}) {
        EnemyWorld w;
        auto e = w.Spawn(kind, {1.0f, 0.0f, -2.0f}, 30.0f);
        const glm::vec3 start = e.hips->position();
        float worstTilt = 0.0f, farthest = 0.0f;
        for (int i = 0; i < w.StepsOf(20.0f); ++i) {
            w.Step();
            worstTilt = std::max(worstTilt, TiltOf(e.hips));
            farthest = std::max(farthest, glm::length(Flat(e.hips->position() - start)));
        }
        EXPECT_LT(worstTilt, kUprightTilt) << kind;
        EXPECT_LT(farthest, 0.5f) << kind;
        EXPECT_GT(e.hips->position().y, kStandingHipsHeight) << kind;
        EXPECT_TRUE(e.health->IsAlive()) << kind;
    }
}

TEST(EnemyTemplates, WalkingEnemyWalksAlongItsHeadingOnAlternatingFeet) {
    EnemyWorld w;
    auto e = w.Spawn("WalkingEnemy", {0.0f, 0.0f, 0.0f}, 30.0f);
    const glm::vec3 start = e.hips->position();
    const glm::vec3 heading = e.Heading();
    int swaps = 0, leftSteps = 0, stepsSinceSwap = 0, shortestStance = 1 << 20, longestStance = 0;
    bool pivot = false, everFallen = false;
    for (int i = 0; i < w.StepsOf(10.0f); ++i) {
        w.Step();
        everFallen |= e.controller->DebugIsFallen();
        ++stepsSinceSwap;
        if (i > 0 && e.walker->DebugPivotIsLeft() != pivot) {
            if (swaps > 0) shortestStance = std::min(shortestStance, stepsSinceSwap);
            longestStance = std::max(longestStance, stepsSinceSwap);
            ++swaps;
            stepsSinceSwap = 0;
        }
        pivot = e.walker->DebugPivotIsLeft();
        leftSteps += pivot ? 1 : 0;
    }
    glm::vec3 moved = Flat(e.hips->position() - start);
    float along = glm::dot(moved, heading);
    EXPECT_GE(along, 2.0f) << "walked " << along << " m along its heading";
    EXPECT_LT(glm::length(moved - along * heading), 0.5f * along) << "and mostly straight";
    EXPECT_TRUE(Upright(e)) << "tilt " << TiltOf(e.hips) << "°, hips at " << e.hips->position().y << " m";
    EXPECT_FALSE(everFallen);
    EXPECT_GE(swaps, 10) << "the pivot foot alternates";
    EXPECT_GT(leftSteps, w.StepsOf(2.5f)) << "each foot carries for a fair share of the time";
    EXPECT_LT(leftSteps, w.StepsOf(7.5f));
    EXPECT_GE(shortestStance, w.StepsOf(0.25f)) << "no switch sooner than the minimum hold";
    EXPECT_LE(longestStance, w.StepsOf(0.8f) + 1) << "a stance lasts at most the maximum hold";
}

/// What a strike did to an enemy: how far it was thrown off the course of an unstruck twin, how
/// far it tipped, and the seconds until it stood upright for good (negative if it was not upright
/// at the end).
struct StrikeOutcome {
    float largestSway = 0.0f;   ///< m, largest distance of its chest from the twin's chest
    float worstTilt = 0.0f;
    float recoverySeconds = -1.0f;
    bool detectedFallen = false;
    float topLinearSpeed = 0.0f;
    float topAngularSpeed = 0.0f;
    bool endsUpright = false;
    float endLinearSpeed = 0.0f;    ///< of the fastest body at the end
    float endAngularSpeed = 0.0f;
    float endHipsHeight = 0.0f;
    bool endsAlive = false;
};

using StrikeAction = std::function<void(EnemyWorld::Enemy&)>;

/// Spawns `kind` facing `yawDegrees`, lets it settle for a second, strikes it and watches it for
/// `seconds`, next to a twin run (same seed, no strike) that shows where it would have been.
StrikeOutcome Strike(const char* kind, float yawDegrees, const StrikeAction& strike, float seconds,
                     const StrikeAction& prepare = [](EnemyWorld::Enemy&) {}) {
    constexpr std::uint32_t kSeed = 11;
    std::vector<glm::vec3> twinChest;
    {
        Engine::Random::InitState(kSeed);
        EnemyWorld w;
        auto e = w.Spawn(kind, glm::vec3(0.0f), yawDegrees);
        prepare(e);
        w.Step(w.StepsOf(1.0f));
        for (int i = 0; i < w.StepsOf(seconds); ++i) {
            w.Step();
            twinChest.push_back(e.chest->position());
        }
    }
    Engine::Random::InitState(kSeed);
    EnemyWorld w;
    auto e = w.Spawn(kind, glm::vec3(0.0f), yawDegrees);
    prepare(e);
    w.Step(w.StepsOf(1.0f));
    strike(e);
    StrikeOutcome out;
    for (int i = 0; i < w.StepsOf(seconds); ++i) {
        w.Step();
        out.largestSway = std::max(out.largestSway, glm::length(e.chest->position() - twinChest[static_cast<std::size_t>(i)]));
        out.worstTilt = std::max(out.worstTilt, TiltOf(e.hips));
        out.detectedFallen |= e.controller->DebugIsFallen();
        float linear, angular;
        e.TopSpeeds(linear, angular);
        out.topLinearSpeed = std::max(out.topLinearSpeed, linear);
        out.topAngularSpeed = std::max(out.topAngularSpeed, angular);
        if (!Upright(e)) out.recoverySeconds = -1.0f;
        else if (out.recoverySeconds < 0.0f) out.recoverySeconds = static_cast<float>(i + 1) * 0.02f;
    }
    out.endsUpright = Upright(e);
    e.TopSpeeds(out.endLinearSpeed, out.endAngularSpeed);
    out.endHipsHeight = e.hips->position().y;
    out.endsAlive = e.health->IsAlive();
    return out;
}

/// Impulses (N·s) on the chest and the hips, given as world directions scaled by the struck
/// enemy's heading turned by `degrees`; optionally with the shock of a hit at `staggerSpeed` m/s.
StrikeAction Shove(float degrees, float chestImpulse, float hipsImpulse = 0.0f, float staggerSpeed = 0.0f) {
    return [=](EnemyWorld::Enemy& e) {
        glm::vec3 direction = AngleAxis(degrees, kUp) * e.Heading();
        if (staggerSpeed > 0.0f) e.controller->ApplyStagger(staggerSpeed);
        e.chest->AddForce(direction * chestImpulse, Engine::ForceMode::Impulse);
        e.hips->AddForce(direction * hipsImpulse, Engine::ForceMode::Impulse);
    };
}

TEST(EnemyTemplates, ShoveOf40NsAtTheChestStaggersItAndItRecoversWithin3s) {
    struct Case { const char* kind; float directionDegrees; };   // from the heading, about world up
    for (Case c : {Case{"StandingEnemy", 0.0f}, Case{"StandingEnemy", 90.0f}, Case{"StandingEnemy", 180.0f},
                   Case{"WalkingEnemy", 0.0f}, Case{"WalkingEnemy", 90.0f}, Case{"WalkingEnemy", 180.0f},
                   Case{"HeavyEnemy", 90.0f}, Case{"HeavyEnemy", 180.0f}}) {
        StrikeOutcome out = Strike(c.kind, -20.0f, Shove(c.directionDegrees, 40.0f), 4.0f);
        std::string name = std::string(c.kind) + " shoved at " + std::to_string(static_cast<int>(c.directionDegrees)) + "°";
        EXPECT_GT(out.largestSway, 0.05f) << name << ": the shove throws it off its course";
        EXPECT_GE(out.recoverySeconds, 0.0f) << name << ": upright again and staying so (worst tilt " << out.worstTilt << "°)";
        EXPECT_LE(out.recoverySeconds, 3.0f) << name;
    }
}

TEST(EnemyTemplates, MuchHarderHitKnocksItDownAndItGetsUpOrLiesStillWithoutExploding) {
    for (const char* kind : kAllKinds) {
        // With the shock of a 30 m/s arrow that all but switches control off, the torso thrown
        // sideways: the chest at the guard's 40 m/s (200 N·s on the standing enemy), the hips at 8 m/s.
        StrikeAction throwTorso = [](EnemyWorld::Enemy& e) {
            Shove(90.0f, 50.0f * e.chest->mass(), 8.0f * e.hips->mass(), 30.0f)(e);
        };
        StrikeOutcome out = Strike(kind, 30.0f, throwTorso, 8.0f);
        EXPECT_GT(out.worstTilt, 45.0f) << kind << ": it goes down";
        if (std::string(kind) == "WalkingEnemy") {
            EXPECT_TRUE(out.detectedFallen) << kind;
        }
        // The spin guard caps every body at the start of each step and the bodies' own limit
        // holds their spin to the same cap; a step's contacts may still add a little speed.
        EXPECT_LE(out.topLinearSpeed, 1.25f * 40.0f) << kind;
        EXPECT_LE(out.topAngularSpeed, 20.0f + 1e-3f) << kind;
        bool liesStill = out.endLinearSpeed < 0.3f && out.endAngularSpeed < 0.5f;
        EXPECT_TRUE(out.endsUpright || liesStill) << kind << ": fastest body at the end " << out.endLinearSpeed
                                                  << " m/s and " << out.endAngularSpeed << " rad/s";
        EXPECT_GT(out.endHipsHeight, 0.0f) << kind << ": still on the ground, not through it";
        EXPECT_TRUE(out.endsAlive) << kind << ": a fall alone does not kill";
    }
}

int TotalHitPoints(const EnemyWorld::Enemy& e) {
    int total = 0;
    for (Game::BodyPartHp* part : e.root->GetComponentsInChildren<Game::BodyPartHp>(true)) total += part->CurrentHp();
    return total;
}

TEST(EnemyTemplates, HeavyEnemyHasMoreHitPointsAndResistsStaggerMore) {
    EnemyWorld w;
    auto standing = w.Spawn("StandingEnemy", {-3.0f, 0.0f, 0.0f});
    auto heavy = w.Spawn("HeavyEnemy", {3.0f, 0.0f, 0.0f});
    EXPECT_GT(TotalHitPoints(heavy), TotalHitPoints(standing));
    auto headHp = [](const EnemyWorld::Enemy& e) {
        return e.root->transform()->Find("Hips/Chest/Head")->gameObject()->GetComponent<Game::BodyPartHp>()->CurrentHp();
    };
    EXPECT_GT(headHp(heavy), headHp(standing));
    const auto& s = *standing.controller->settings;
    const auto& h = *heavy.controller->settings;
    EXPECT_GT(h.hipsStaggerResistance, s.hipsStaggerResistance);
    EXPECT_GT(h.upperLegStaggerResistance, s.upperLegStaggerResistance);
    EXPECT_GT(h.lowerLegStaggerResistance, s.lowerLegStaggerResistance);

    // The same arrow-sized stagger and shove: the heavy one sways less.
    auto sway = [](const char* kind) { return Strike(kind, 0.0f, Shove(180.0f, 40.0f, 0.0f, 30.0f), 2.0f).largestSway; };
    float standingSway = sway("StandingEnemy");
    float heavySway = sway("HeavyEnemy");
    EXPECT_LT(heavySway, 0.7f * standingSway) << "heavy " << heavySway << " m, standing " << standingSway << " m";
}

}  // namespace
}  // namespace RagdollTest

namespace RagdollTest {
namespace {

TEST(EnemyTemplates, ArrowHitOnTheChestStaggersPushesAndItRecoversWithin3s) {
    struct Case { const char* kind; bool charged; };
    for (Case c : {Case{"StandingEnemy", false}, Case{"StandingEnemy", true}, Case{"WalkingEnemy", false},
                   Case{"WalkingEnemy", true}, Case{"HeavyEnemy", true}}) {
        std::string name = std::string(c.kind) + (c.charged ? ", charged" : "");
        int hpBefore = 0, hpAfter = 0;
        float shock = 0.0f;
        // A 30 m/s arrow from the front, through the body part as the arrow's tip detector calls it.
        StrikeAction arrow = [&](EnemyWorld::Enemy& e) {
            auto* part = e.chest->gameObject()->GetComponent<Game::BodyPartHp>();
            hpBefore = part->CurrentHp();
            part->ReceiveHit(e.chest->worldCenterOfMass(), 30.0f, -e.Heading(), e.chest, c.charged);
            hpAfter = part->CurrentHp();
            shock = e.walker ? e.walker->DebugShockTargetValue() : e.controller->DebugShockTargetValue();
        };
        StrikeAction allowReactions = [](EnemyWorld::Enemy& e) { e.controller->SetHitReactionFeaturesAllowed(true); };
        StrikeOutcome out = Strike(c.kind, 60.0f, arrow, 4.0f, allowReactions);
        EXPECT_EQ(hpAfter, hpBefore - 1) << name;
        EXPECT_FLOAT_EQ(shock, 6.0f) << name << ": the hit lands in the accumulator that is stepped now";
        EXPECT_GT(out.largestSway, 0.05f) << name << ": pushed off its course";
        EXPECT_GE(out.recoverySeconds, 0.0f) << name << ": upright again by the end";
        EXPECT_LE(out.recoverySeconds, 3.0f) << name;
    }
}

}  // namespace
}  // namespace RagdollTest
