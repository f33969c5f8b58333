// The walker's joint steps, pivot choice, friction, shock and log on small floating rigs in a real
// Bullet world.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

#include "engine/physics/Joint.h"
#include "engine/storage/DataFolder.h"
#include "game/ragdoll/WalkerFkPid.h"
#include "tests/game/ragdoll/RagdollFixture.h"
#include "tests/game/ragdoll/RagdollMathSupport.h"

namespace RagdollTest {
namespace {

using Engine::Math::kUp;

/// Weightless 1 kg balls as hips and thighs, the thighs on joints with every axis free, and feet
/// points, so one step's torque shows directly in each ball's angular velocity. The walker sits on
/// the root object.
struct WalkerRig {
    Engine::GameObject* root = nullptr;
    Engine::RigidBody* hips = nullptr;
    Engine::RigidBody* thighL = nullptr;
    Engine::RigidBody* thighR = nullptr;
    Engine::GameObject* footL = nullptr;
    Engine::GameObject* footR = nullptr;
    WalkerFkPid* walker = nullptr;
    // Shared with the walker, so a test can change values through the rig after construction and
    // the walker sees them.
    std::shared_ptr<WalkerFkPidSettings> settings = std::make_shared<WalkerFkPidSettings>();

    // Builds and wires the rig but does not call ManualStart. Each test calls it itself, after
    // adjusting settings, feet or goal, because the walker takes its start pose and joints from
    // what it finds then.
    explicit WalkerRig(Engine::World& world, bool withFeet = true) {
        root = world.CreateObject("Walker");
        // Positions are in world space although each ball has a parent. With equal masses at x =
        // 0, −0.2 and 0.2 the centre of mass lies at x = 0, midway between the feet.
        hips = Ball(world, "Hips", root->transform(), {0.0f, 5.0f, 0.0f});
        thighL = Ball(world, "UpperLegL", hips->transform(), {-0.2f, 4.5f, 0.0f});
        thighR = Ball(world, "UpperLegR", hips->transform(), {0.2f, 4.5f, 0.0f});
        for (Engine::RigidBody* thigh : {thighL, thighR})
            thigh->gameObject()->AddComponent<Engine::ConfigurableJoint>()->connectedBody = hips;
        walker = root->AddComponent<WalkerFkPid>();
        walker->hips = hips;
        walker->upperLegL = thighL;
        walker->upperLegR = thighR;
        if (withFeet) {
            footL = Point(world, "FootL", thighL->transform(), {-0.2f, 4.0f, 0.0f});
            footR = Point(world, "FootR", thighR->transform(), {0.2f, 4.0f, 0.0f});
            walker->footL = footL;
            walker->footR = footR;
        }
        // With the chest off and only kp set, the thigh torque depends on the angle error alone,
        // so the expected spins can be worked out by hand.
        settings->chest.enable = false;
        settings->thigh.enable = true;
        settings->thigh.pid = {.kp = 50.0f, .ki = 0.0f, .kd = 0.0f};
        walker->settings = settings;
    }

    // The mass stays at its default of 1 kg. The small radius keeps the balls, about half a metre
    // apart, from touching, so no contact disturbs the measured spin.
    static Engine::RigidBody* Ball(Engine::World& world, const char* name, Engine::Transform* parent, glm::vec3 at) {
        Engine::GameObject* o = world.CreateObject(name, parent);
        o->transform()->SetPosition(at);
        o->AddComponent<Engine::SphereCollider>()->SetRadius(0.05f);
        auto* body = o->AddComponent<Engine::RigidBody>();
        body->SetUseGravity(false);
        return body;
    }
    static Engine::GameObject* Point(Engine::World& world, const char* name, Engine::Transform* parent, glm::vec3 at) {
        Engine::GameObject* o = world.CreateObject(name, parent);
        o->transform()->SetPosition(at);
        return o;
    }

    /// One walker step followed by one physics step.
    void Step(RagdollWorld& w, float externalPidFactor = 1.0f) {
        // The walker must run first: its torque only shows in the velocities once the physics step
        // has integrated it.
        walker->ManualFixedUpdate(0.02f, externalPidFactor);
        w.Step();
    }
};

// The shock scales the torque, and resistance gives back part of what it took: strength = e6 + (1
// − e6) · resistance. With e6 ≈ 0.0025 and half resistance that is about 0.501, or 5.01 rad/s. The
// external factor multiplies the result afterwards, so 0 stops the leg even at full resistance.
TEST(WalkerFkPid, StanceLegHoldsItsPoseAndTheSteppingThighTurnsAboutTheHipsSideAxis) {
    const float e6 = std::exp(-6.0f);
    struct Case {
        const char* name;
        float external;        ///< the controller's PID factor
        float impactSpeed;     ///< stagger before the step
        float resistance;      ///< thigh staggerResistance
        bool invertAxis;
        float expectedSpin;    ///< rad/s of the left thigh about +X after one step
    };
    // kp 50 and 20° to go: 50 · 20 / 2 = 500 rad/s² for one 0.02 s step.
    for (Case c : {Case{"full strength", 1.0f, 0.0f, 0.0f, false, 10.0f},
                   Case{"inverted axis", 1.0f, 0.0f, 0.0f, true, -10.0f},
                   Case{"emergency stop", 0.0f, 0.0f, 0.0f, false, 0.0f},
                   Case{"emergency stop beats resistance", 0.0f, 0.0f, 1.0f, false, 0.0f},
                   Case{"full shock", 1.0f, 30.0f, 0.0f, false, 10.0f * e6},
                   Case{"full shock, half resistance", 1.0f, 30.0f, 0.5f, false, 10.0f * (e6 + (1.0f - e6) * 0.5f)}}) {
        RagdollWorld w;
        w.physics.SetGravity(glm::vec3(0.0f));
        WalkerRig rig(w.world);
        rig.settings->thigh.staggerResistance = c.resistance;
        rig.settings->thigh.invertAxis = c.invertAxis;
        rig.walker->ManualStart();
        // A stagger of 30 sets the shock target to 6, which the following step reaches at once. A
        // speed of 0 adds nothing and leaves full strength.
        rig.walker->ApplyStagger(c.impactSpeed);
        rig.Step(w, c.external);
        EXPECT_FALSE(rig.walker->DebugPivotIsLeft()) << c.name << ": the feet score alike, so the right foot stays pivot";
        glm::vec3 left = rig.thighL->angularVelocity();
        // The tolerance is 0.2 % of the expected spin plus a small fixed part, which the cases
        // expecting zero need.
        EXPECT_NEAR(left.x, c.expectedSpin, 2e-3f * std::abs(c.expectedSpin) + 1e-4f) << c.name << " " << ToString(left);
        EXPECT_NEAR(left.y, 0.0f, 1e-4f) << c.name;
        EXPECT_NEAR(left.z, 0.0f, 1e-4f) << c.name;
        EXPECT_LT(glm::length(rig.thighR->angularVelocity()), 1e-5f) << c.name << ": the pivot leg is at its start pose";
    }
}

// Losing the joint component is what counts as cut off: the body and the walker's reference to it
// both remain.
TEST(WalkerFkPid, LegCutOffAtItsJointIsNoLongerDriven) {
    RagdollWorld w;
    w.physics.SetGravity(glm::vec3(0.0f));
    WalkerRig rig(w.world);
    rig.walker->ManualStart();
    rig.Step(w);
    ASSERT_GT(rig.thighL->angularVelocity().x, 1.0f);
    // Destroyed immediately, so that the joint is already gone when the next walker step runs.
    Engine::DestroyImmediate(rig.thighL->gameObject()->GetComponent<Engine::Joint>());
    // Clears the spin left by the first step. Without this the ball would keep turning undriven
    // and the last check would fail.
    rig.thighL->SetAngularVelocity(glm::vec3(0.0f));
    rig.Step(w);
    EXPECT_LT(glm::length(rig.thighL->angularVelocity()), 1e-5f);
}

TEST(WalkerFkPid, PivotSwapsOnScoresAfterTheMinimumHoldAndIsForcedAfterTheMaximum) {
    struct Case {
        const char* name;
        float maxHold;
        float rightFootX;          ///< moved out: the left foot is nearer the centre of mass
        std::vector<int> swapSteps;   ///< the hold timer counts from the step after a swap
    };
    for (const Case& c : {Case{"symmetric feet: forced every 0.8 s", 0.8f, 0.2f, {41, 82, 123}},
                          Case{"left foot nearer: first swap after 0.25 s, then it stays", 0.0f, 1.0f, {13}},
                          Case{"left foot nearer, forced back and forth", 0.8f, 1.0f, {13, 54, 67, 108, 121}},
                          Case{"within the hysteresis: never", 0.0f, 0.25f, {}}}) {
        RagdollWorld w;
        w.physics.SetGravity(glm::vec3(0.0f));
        WalkerRig rig(w.world);
        rig.settings->pivotMaxHoldDuration = c.maxHold;
        // At x = 1 the right foot is 1 m from the centre of mass and the left 0.2 m, a clear
        // difference. At 0.25 the gap is only 0.05 m, too small to cause a swap.
        rig.footR->transform()->SetPosition({c.rightFootX, 4.0f, 0.0f});
        rig.walker->ManualStart();
        std::vector<int> swaps;
        // The walker starts with the right foot as pivot, so the first change seen is a swap to
        // the left.
        bool pivot = false;
        for (int step = 1; step <= 125; ++step) {
            // The physics world is not stepped here. The bodies and feet stay where they are, so
            // the scores are constant and only the hold timer changes.
            rig.walker->ManualFixedUpdate(0.02f, 1.0f);
            if (rig.walker->DebugPivotIsLeft() != pivot) swaps.push_back(step);
            pivot = rig.walker->DebugPivotIsLeft();
        }
        // Stops the test on a wrong count, since the loop below indexes both lists together.
        ASSERT_EQ(swaps.size(), c.swapSteps.size()) << c.name;
        // One step of slack, because a timer summed from 0.02 s steps may pass its limit one step
        // early or late.
        for (std::size_t i = 0; i < swaps.size(); ++i)
            EXPECT_NEAR(swaps[i], c.swapSteps[i], 1) << c.name << ", swap " << i;
    }
}

// A goal turns the chest only when lookAtGoal is set and a goal exists; otherwise the heading at
// ManualStart is the target and there is no error to correct.
TEST(WalkerFkPid, ChestKeepsTheStartingHeadingOrTurnsTowardsTheGoal) {
    struct Case { const char* name; bool lookAtGoal; bool withGoal; float expectedYawSpin; };
    // 90° to go about world up with kp 50: 50 · 90 / 2 = 2250 rad/s², 45 rad/s after one step.
    for (Case c : {Case{"no goal", true, false, 0.0f}, Case{"goal ignored", false, true, 0.0f},
                   Case{"turns to the goal on its right", true, true, 45.0f}}) {
        RagdollWorld w;
        w.physics.SetGravity(glm::vec3(0.0f));
        WalkerRig rig(w.world);
        // The thighs are off so that the hips' spin comes from the chest step alone.
        rig.settings->thigh.enable = false;
        rig.settings->chest.enable = true;
        rig.settings->chest.lookAtGoal = c.lookAtGoal;
        rig.settings->chest.pid = {.kp = 50.0f, .ki = 0.0f, .kd = 0.0f};
        if (c.withGoal) {
            Engine::GameObject* goal = w.world.CreateObject("Goal");
            // The goal is also 5 m below the hips, yet no pitch or roll may appear: only its
            // horizontal direction counts.
            goal->transform()->SetPosition({10.0f, 0.0f, 0.0f});   // +X: the right of a body facing +Z
            rig.walker->SetGoalTarget(goal);
        }
        rig.walker->ManualStart();
        rig.Step(w);
        glm::vec3 spin = rig.hips->angularVelocity();
        EXPECT_NEAR(spin.y, c.expectedYawSpin, 0.05f) << c.name << " " << ToString(spin);
        EXPECT_NEAR(spin.x, 0.0f, 1e-3f) << c.name;
        EXPECT_NEAR(spin.z, 0.0f, 1e-3f) << c.name;
    }
}

// The sliding is read from the right thigh, the body that carries the pivot foot, and the same
// velocity change goes to every body. The hips start at rest, so their −0.1 and 0.2 are purely
// that change, while the thigh goes from 1 to 0.9 and from −2 to −1.8.
TEST(WalkerFkPid, GroundedPivotFootDragsTheWholeBodyAgainstItsSliding) {
    RagdollWorld w;   // its floor top is at y = 0
    w.physics.SetGravity(glm::vec3(0.0f));
    WalkerRig rig(w.world);
    rig.settings->footFrictionFactor = 5.0f;
    // With chest and thighs both off, friction is the only thing the walker applies.
    rig.settings->thigh.enable = false;
    rig.settings->groundLayerMask = Engine::LayerMask::Of(6);
    rig.walker->ManualStart();
    // The feet are plain points without bodies, so moving them down to the floor leaves the thighs
    // where they were.
    rig.footR->transform()->SetPosition({0.2f, 0.1f, 0.0f});   // 0.1 m above the floor: grounded
    rig.footL->transform()->SetPosition({-0.2f, 0.3f, 0.0f});  // beyond the 0.15 m threshold
    rig.thighR->SetVelocity({1.0f, 0.5f, -2.0f});
    rig.walker->ManualFixedUpdate(0.02f, 1.0f);
    EXPECT_TRUE(rig.walker->DebugIsGroundingR());
    EXPECT_FALSE(rig.walker->DebugIsGroundingL());
    w.Step();
    // −(1, 0, −2) · 5 · 0.02 s on every body; vertical sliding is not resisted.
    EXPECT_TRUE(Near(rig.hips->velocity(), {-0.1f, 0.0f, 0.2f}, 1e-4f)) << ToString(rig.hips->velocity());
    EXPECT_TRUE(Near(rig.thighR->velocity(), {0.9f, 0.5f, -1.8f}, 1e-4f)) << ToString(rig.thighR->velocity());
}

// Each call of CalcAndUpdateStagger advances the shock by one step and returns the resulting
// strength, so calling it twice in a frame would decay the shock twice.
TEST(WalkerFkPid, ShockOfItsOwnWeakensItsJointsAndDecays) {
    RagdollWorld w;
    WalkerRig rig(w.world);
    rig.walker->ManualStart();
    rig.walker->ApplyStagger(30.0f);
    EXPECT_FLOAT_EQ(rig.walker->DebugShockTargetValue(), 6.0f);
    EXPECT_NEAR(rig.walker->CalcAndUpdateStagger(0.02f), std::exp(-6.0f), 1e-6f);
    EXPECT_FLOAT_EQ(rig.walker->DebugShockTargetValue(), 6.0f * 0.94f);

    // A target of 5.64 is still left from the first hit. Without settings it is ignored too, and
    // the strength is the full 1.
    rig.walker->settings = nullptr;
    rig.walker->ApplyStagger(30.0f);
    EXPECT_FLOAT_EQ(rig.walker->CalcAndUpdateStagger(0.02f), 1.0f) << "without settings there is no shock";
}

// The three bones are the hips and both thighs; the feet have no rigid body and are not counted.
// The walker's limit is in force after ManualStart, and switching the guard off raises every body
// to 1000 rad/s.
TEST(WalkerFkPid, SpinGuardCapSwitchesEveryBodyUnderTheHips) {
    RagdollWorld w;
    WalkerRig rig(w.world);
    rig.walker->maxAngularVelocity = 30.0f;
    rig.walker->ManualStart();
    EXPECT_EQ(rig.walker->AllBones().size(), 3u);
    for (auto* body : {rig.hips, rig.thighL, rig.thighR}) EXPECT_FLOAT_EQ(body->maxAngularVelocity(), 30.0f);
    rig.walker->SetSpinGuardCapEnabled(false);
    for (auto* body : {rig.hips, rig.thighL, rig.thighR}) EXPECT_FLOAT_EQ(body->maxAngularVelocity(), 1000.0f);
}

// ManualStart and one update together may report a missing part only once, and not at all while
// walkEnabled is false. In both situations the update must return without touching the missing
// object.
TEST(WalkerFkPid, MissingSettingsOrHipsLogOnlyWhenWalkingIsWanted) {
    struct Case { bool withSettings; bool withHips; bool walkEnabled; const char* expected; };
    for (Case c : {Case{false, true, true, "[WalkerFkPid] settings が未アサインです。WalkerFkPidSettings アセットを Inspector で割り当ててください。"},
                   Case{false, true, false, nullptr}, Case{true, false, true, "[WalkerFkPid] hips が未設定"},
                   Case{true, false, false, nullptr}}) {
        RagdollWorld w;
        WalkerRig rig(w.world);
        if (!c.withSettings) rig.walker->settings = nullptr;
        if (!c.withHips) rig.walker->hips = nullptr;
        rig.walker->walkEnabled = c.walkEnabled;
        // Created after the rig, so it collects only what the walker reports from its start
        // onwards.
        ErrorLog errors;
        rig.walker->ManualStart();
        rig.walker->ManualFixedUpdate(0.02f, 1.0f);
        if (c.expected) {
            ASSERT_EQ(errors.messages.size(), 1u);
            EXPECT_EQ(errors.messages[0], c.expected);
        } else {
            EXPECT_TRUE(errors.messages.empty());
        }
        EXPECT_FALSE(rig.walker->IsJointRegistered(rig.thighL)) << "no joints without settings and hips";
    }
}

/// A fresh data folder for one test.
struct TempDataFolder {
    std::filesystem::path path;
    // The random suffix keeps test processes running at the same time out of each other's folders.
    // The directory is only named here, not created.
    TempDataFolder() {
        std::random_device seed;
        path = std::filesystem::temp_directory_path() / ("brakefin-walker-" + std::to_string(seed()));
        Engine::DataFolder::Set(path);
    }
    // The setting is changed before the files go, so nothing resolves to a removed folder. The
    // error code overload keeps a failed removal from throwing out of the destructor.
    ~TempDataFolder() {
        Engine::DataFolder::Set({});
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// A file that cannot be opened gives an empty list, which then fails the caller's line count. A
// newline at the very end adds no extra line.
std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Five updates at an interval of 2 make two blocks, with the fifth update left over. The file then
// has one header, three start lines, two blocks of five lines and one end line, 15 in all.
TEST(WalkerFkPid, LogFileHasTheStartTheDueBlocksAndTheEnd) {
    // Declared first and so destroyed last: the world and its walker are gone before the folder is
    // removed.
    TempDataFolder data;
    RagdollWorld w;
    WalkerRig rig(w.world);
    rig.walker->logToFile = true;
    rig.walker->logIntervalFrames = 2;
    rig.walker->ManualStart();
    for (int i = 0; i < 5; ++i) rig.walker->ManualFixedUpdate(0.02f, 1.0f);
    // Destroying the walker writes the end line and closes the file, so this has to come before
    // reading it.
    Engine::DestroyImmediate(rig.root);

    std::vector<std::string> lines = Lines(data.path / "WalkerFkPidLog.txt");
    ASSERT_EQ(lines.size(), 1u + 3u + 2u * 5u + 1u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(=== WalkerFkPid Log \(started at \d\d:\d\d:\d\d\) ===)")))
        << lines[0];
    EXPECT_EQ(lines[1], "[Init] hipsRot=(0.000,0.000,0.000,1.000)");
    EXPECT_EQ(lines[2], "[Init] hipsInitFwdXZ=(0.000, 0.000, 1.000)");
    EXPECT_EQ(lines[3], "[Init] hipsPos=(0.000, 5.000, 0.000) mass=1.000");
    // The time stays at 0.00 because the world is never stepped, and both feet hang 4 m up, far
    // from grounded.
    EXPECT_EQ(lines[4], "[t=0.00] pivot=R grounded(L/R)=False/False external=1.00 stagger=1.00");
    EXPECT_EQ(lines[5], "  hipsRot=(0.00,0.00,0.00,1.00) hipsVel|0.00| hipsAngVel|0.00|");
    EXPECT_EQ(lines[6], "  chest: err=0.0° torque|0.0|");
    EXPECT_EQ(lines[7], "  thighL: tgt=20.0° err=20.0° torque|500.0|");
    // The left thigh is the stepping leg: 50 · 20 / 2 = 500. The right one holds its start pose as
    // pivot and has no error.
    EXPECT_EQ(lines[8], "  thighR: tgt=0.0° err=0.0° torque|0.0|");
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex(R"(=== End \(\d\d:\d\d:\d\d\) ===)"))) << lines.back();
}

// The name must be a plain file name: a parent path, an absolute path, a subfolder and a bare
// parent reference are each turned down with one error. A failed log must not stop the walker, so
// the left thigh still has to spin up.
TEST(WalkerFkPid, LogNameWithFoldersIsRefusedAndWalkingGoesOn) {
    TempDataFolder data;
    for (const char* name : {"../WalkerFkPidLog.txt", "/tmp/WalkerFkPidLog.txt", "logs/walker.txt", ".."}) {
        RagdollWorld w;
        WalkerRig rig(w.world);
        rig.walker->logToFile = true;
        rig.walker->logFileName = name;
        ErrorLog errors;
        rig.walker->ManualStart();
        ASSERT_EQ(errors.messages.size(), 1u) << name;
        // Searching backwards from position 0 matches only at the start, so this checks the prefix
        // and leaves the rest of the message open.
        EXPECT_EQ(errors.messages[0].rfind("[WalkerFkPid] Log open failed: ", 0), 0u) << errors.messages[0];
        rig.Step(w);
        EXPECT_GT(rig.thighL->angularVelocity().x, 1.0f) << name << ": the walker still drives the legs";
    }
    // This is where the first name would have led, one level above the data folder.
    EXPECT_FALSE(std::filesystem::exists(data.path.parent_path() / "WalkerFkPidLog.txt"));
}

}  // namespace
}  // namespace RagdollTest
