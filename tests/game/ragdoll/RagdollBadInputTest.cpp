// Bad input to the shipped enemies: missing settings, bones and hips, zero-length directions,
// zero and non-finite step lengths and hit values, a walker log that cannot be opened. Each case
// must log exactly what it should (or nothing), fall back as it should, and never let a
// non-finite value reach the physics.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EnemyTemplateFixture.h"
#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"
#include "game/ragdoll/BodyPartHp.h"
#include "game/ragdoll/LogQuaternion.h"
#include "game/ragdoll/PidControllerQ.h"
#include "game/ragdoll/PidControllerRotation.h"

namespace {

using Engine::Json;
using RagdollTest::EnemyWorld;
using Enemy = EnemyWorld::Enemy;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One bad component is enough to fail, so a NaN on a single axis is not missed.
bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

/// Warnings and errors logged while it lives, in order.
struct ProblemLog {
    // The callback captures this, so the object must stay where it was built and must unsubscribe
    // before it dies. Plain info messages are dropped and do not count against a case.
    ProblemLog() {
        id = Engine::Log::Subscribe([this](const std::string& message, const std::string&, Engine::LogType type) {
            if (type == Engine::LogType::Warning || type == Engine::LogType::Error) messages.push_back(message);
        });
    }
    ~ProblemLog() { Engine::Log::Unsubscribe(id); }
    std::vector<std::string> messages;
    int id;
};

/// A fresh data folder, so the walker's log goes somewhere the test controls.
struct TempDataFolder {
    std::filesystem::path path;
    // The random suffix keeps runs at the same time, or leftovers of an earlier run, from sharing
    // a folder. It has to be set before an enemy starts, or the walker's log would go elsewhere.
    TempDataFolder() {
        std::random_device seed;
        path = std::filesystem::temp_directory_path() / ("brakefin-badinput-" + std::to_string(seed()));
        std::filesystem::create_directories(path);
        Engine::DataFolder::Set(path);
    }
    // The data folder setting is cleared before the directory goes, so nothing points at a removed
    // path. The error_code overload keeps a failed removal from throwing out of a destructor.
    ~TempDataFolder() {
        Engine::DataFolder::Set({});
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Parsed afresh on each call, so one case's edits cannot leak into the next.
Json LoadTemplateDocument(const std::string& kind) {
    std::ifstream in(std::string(BRAKEFIN_RESOURCE_DIR) + "/Templates/Enemies/" + kind + ".json");
    return Json::parse(in);
}

/// The root's component of `type` in a template document.
Json& RootComponent(Json& document, const std::string& type) {
    // Returns a reference into the document, so assigning through the result edits the template
    // itself. Only the root's own list is searched, and the first match wins.
    for (Json& component : document["components"])
        if (component["type"] == type) return component;
    // ADD_FAILURE marks the test as failed but does not stop it, so a reference still has to be
    // returned. The static null value outlives the call and takes the caller's edit without
    // touching the template.
    ADD_FAILURE() << "no " << type << " on the template's root";
    static Json none;
    return none;
}

/// Every component of `type` listed anywhere in the template document (nested templates' overrides
/// are left alone).
void ForEachComponent(Json& node, const std::string& type, const std::function<void(Json&)>& visit) {
    // A node without a components array is passed over, and a component without a type compares as
    // an empty string and so does not match.
    if (auto components = node.find("components"); components != node.end() && components->is_array())
        for (Json& component : *components)
            if (component.value("type", std::string()) == type) visit(component);
    if (auto children = node.find("children"); children != node.end())
        for (Json& child : *children) ForEachComponent(child, type, visit);
}

/// The body part on the object named `name`, wherever cutting off parts has moved it.
Game::BodyPartHp* PartNamed(const Enemy& e, const std::string& name) {
    // The first match wins, so part names need to be unique under the root. Null means that no
    // part sits on an object of that name.
    for (Game::BodyPartHp* part : e.root->GetComponentsInChildren<Game::BodyPartHp>(true))
        if (part->gameObject()->name == name) return part;
    return nullptr;
}

// The hooks run in field order: editTemplate, build, beforeStart, one step, act, 1.5 s of
// stepping, then the log comparison and check. An empty hook is skipped, so a case fills in only
// what it needs.
struct Case {
    const char* name;
    const char* kind;                                    ///< the enemy template
    std::function<void(Json&)> editTemplate;             ///< before it is built; may be empty
    std::function<void(Enemy&)> beforeStart;             ///< after it is built, before its first step
    std::function<void(Enemy&)> act;                     ///< after its first step
    // The count must match too, so a repeated or an extra message fails the case. An empty list
    // means that nothing may be logged.
    std::vector<std::string> expectedMessages;           ///< prefixes of every warning and error, in order
    std::function<void(const Enemy&)> check;             ///< the fallback, after a second of physics
};

// Says that settings is unassigned and that an asset should be assigned in the Inspector. The text
// is compared as a prefix, so it must stay byte for byte what the controller logs.
const std::string kControllerNoSettings =
    "[RagdollController] settings が未アサインです。RagdollControllerSettings アセットを Inspector で割り当ててください。";
const std::string kWalkerNoSettings =
    "[WalkerFkPid] settings が未アサインです。WalkerFkPidSettings アセットを Inspector で割り当ててください。";

// Each case gets its own world, data folder and template, so cases can be added or reordered
// freely. Only the messages within one case depend on order.
std::vector<Case> Cases() {
    return {
        {"controller without settings", "StandingEnemy",
         [](Json& t) { RootComponent(t, "RagdollController")["settings"] = nullptr; }, nullptr, nullptr,
         {kControllerNoSettings},
         [](const Enemy& e) {
             // Covers indices 0 to 7. Later cases show that 0 goes with the controller's hips
             // field and 6 with upperArmL.
             for (int bone = 0; bone < 8; ++bone) EXPECT_FALSE(e.controller->IsBoneControlled(bone));
             EXPECT_EQ(e.controller->GovernedBones().size(), 11u) << "the spin guard still has every body";
         }},
        {"walker without settings", "WalkingEnemy",
         [](Json& t) { RootComponent(t, "WalkerFkPid")["settings"] = nullptr; }, nullptr, nullptr, {kWalkerNoSettings},
         [](const Enemy& e) {
             EXPECT_FALSE(e.controller->UseWalkerGlobals());
             EXPECT_EQ(e.controller->EffFallDetection(), nullptr) << "fall detection does not apply";
             // The same joint is registered in the case with missing optional bones, so false here
             // comes from the missing settings and not from a wrong path.
             EXPECT_FALSE(e.walker->IsJointRegistered(e.Bone("Hips/UpperLegL")));
         }},
        {"body parts without settings", "StandingEnemy",
         [](Json& t) { ForEachComponent(t, "BodyPartHp", [](Json& part) { part["settings"] = nullptr; }); }, nullptr,
         [](Enemy& e) {
             Game::BodyPartHp* arm = PartNamed(e, "UpperArmL");
             // A failed ASSERT returns from this lambda only; the test body goes on to step the
             // world and run the check.
             ASSERT_NE(arm, nullptr);
             // Bone takes a path and PartNamed a bare name. The path still holds here because
             // nothing has been cut off yet.
             Engine::RigidBody* bone = e.Bone("Hips/Chest/UpperArmL");
             ASSERT_NE(bone, nullptr);
             arm->ReceiveHit(bone->position(), 10.0f, {0.0f, 0.0f, 1.0f}, bone, false);
         },
         {},
         [](const Enemy& e) {
             // The part is looked up again by name because the cut may have moved it, which would
             // make the old path useless.
             EXPECT_FALSE(PartNamed(e, "UpperArmL")->IsAlive()) << "one hit point: the first hit cuts it off";
             EXPECT_TRUE(PartNamed(e, "Hips")->IsAlive());
         }},
        {"missing optional bones and feet", "WalkingEnemy",
         [](Json& t) {
             // The controller and the walker hold their own references to the same bones, so each
             // has to be cleared in both. The feet are cleared on the walker alone.
             RootComponent(t, "RagdollController")["upperArmL"] = nullptr;
             RootComponent(t, "RagdollController")["lowerLegR"] = nullptr;
             Json& walker = RootComponent(t, "WalkerFkPid");
             walker["upperArmL"] = nullptr;
             walker["lowerLegR"] = nullptr;
             walker["footL"] = nullptr;
             walker["footR"] = nullptr;
         },
         nullptr, nullptr, {},
         [](const Enemy& e) {
             EXPECT_FALSE(e.controller->IsBoneControlled(6)) << "upperArmL has no controller";
             EXPECT_TRUE(e.controller->IsBoneControlled(0));
             EXPECT_FALSE(e.walker->IsJointRegistered(e.Bone("Hips/Chest/UpperArmL")));
             // The left leg keeps its joint: a missing bone costs only its own entry, not the
             // whole walker.
             EXPECT_TRUE(e.walker->IsJointRegistered(e.Bone("Hips/UpperLegL")));
             EXPECT_FALSE(e.walker->DebugIsGroundingL() || e.walker->DebugIsGroundingR()) << "no feet, never grounded";
         }},
        {"missing hips", "WalkingEnemy",
         [](Json& t) {
             // Both components lose their hips, but only the walker is expected to report it; the
             // controller just leaves bone 0 uncontrolled.
             RootComponent(t, "RagdollController")["hips"] = nullptr;
             RootComponent(t, "WalkerFkPid")["hips"] = nullptr;
         },
         nullptr, nullptr, {"[WalkerFkPid] hips が未設定"},
         [](const Enemy& e) {
             EXPECT_FALSE(e.controller->IsBoneControlled(0));
             EXPECT_FALSE(e.walker->IsJointRegistered(e.Bone("Hips/UpperLegL")));
             EXPECT_NE(e.health->hips.get(), nullptr) << "health still finds the hips by name";
         }},
        {"no object named Hips", "StandingEnemy",
         [](Json& t) {
             // The first child is the hips object. Renaming it defeats the search by name, and
             // clearing the reference below removes the direct way, so health really ends up
             // without hips.
             t["children"][0]["name"] = "Pelvis";
             RootComponent(t, "RagdollHealth")["hips"] = nullptr;
         },
         nullptr, nullptr, {},
         [](const Enemy& e) {
             EXPECT_EQ(e.health->hips.get(), nullptr) << "the height rule never fires";
             // Called directly so that the health rules surely run once with null hips; the enemy
             // must survive that.
             e.health->ManualUpdate();
             EXPECT_TRUE(e.health->IsAlive());
         }},
        {"zero-length hit direction", "StandingEnemy", nullptr, nullptr,
         [](Enemy& e) {
             int pushes = 0;
             e.controller->OnImpactForceApplied.Add([&](Engine::RigidBody*, const glm::vec3&) { ++pushes; });
             PartNamed(e, "Chest")->ReceiveHit(e.chest->position(), 20.0f, glm::vec3(0.0f), e.chest, false);
             // This vector is not exactly zero, but 0.001 is short enough to count as having no
             // direction.
             e.controller->ApplyLimbRecoil(glm::vec3(1e-3f, 0.0f, 0.0f));
             EXPECT_EQ(pushes, 0) << "no impulse and no recoil without a direction";
             // The hit speed of 20 is valid, and the stagger depends on it and not on the
             // direction.
             EXPECT_GT(e.controller->DebugShockTargetValue(), 0.0f) << "the stagger still lands";
         },
         {}, nullptr},
        {"non-finite hit values", "StandingEnemy", nullptr, nullptr,
         [](Enemy& e) {
             int pushes = 0;   // on the struck chest; the arms' recoil needs no speed and still runs
             e.controller->OnImpactForceApplied.Add([&](Engine::RigidBody* body, const glm::vec3&) {
                 if (body == e.chest) ++pushes;
             });
             // Four bad calls follow, each with a different broken value: speed, stagger speed,
             // direction and position. Only one message is expected for all of them, so the later
             // ones must not add to the log.
             PartNamed(e, "Chest")->ReceiveHit(e.chest->position(), kNaN, {0.0f, 0.0f, 1.0f}, e.chest, false);
             e.controller->ApplyStagger(kInf);
             // The speed of 10 is fine here, so the infinite direction alone has to stop the push;
             // in the next call it is the NaN position.
             e.controller->ApplyImpactForce(e.chest, e.chest->position(), {kInf, 0.0f, 1.0f}, 10.0f, false);
             e.controller->ApplyImpactForce(e.chest, glm::vec3(kNaN), {0.0f, 0.0f, 1.0f}, 10.0f, true);
             EXPECT_EQ(pushes, 0);
             EXPECT_EQ(e.controller->DebugShockTargetValue(), 0.0f) << "no shock that could never decay";
         },
         {"[RagdollController] non-finite impact speed skipped"},
         [](const Enemy& e) { EXPECT_GT(e.hips->position().y, 0.6f) << "it keeps standing"; }},
        {"non-finite stagger on a walker", "WalkingEnemy", nullptr, nullptr,
         [](Enemy& e) {
             // Both components check the value themselves and log under their own prefix. The
             // order of these two calls fixes the order of the expected messages.
             e.controller->ApplyStagger(kNaN);
             e.walker->ApplyStagger(kInf);
             EXPECT_EQ(e.walker->DebugShockTargetValue(), 0.0f);
         },
         {"[RagdollController] non-finite impact speed skipped", "[WalkerFkPid] non-finite impact speed skipped"},
         nullptr},
        {"zero step length", "WalkingEnemy", nullptr, nullptr,
         [](Enemy& e) {
             // A division by this step length would give an infinity or NaN. It would show as a
             // logged message, where none is expected, or in the final check of the bodies.
             for (int i = 0; i < 3; ++i) e.controller->ManualFixedUpdate(0.0f);
             e.walker->SetExternallySuspended(true);   // the standing mode too
             for (int i = 0; i < 3; ++i) e.controller->ManualFixedUpdate(0.0f);
             // Lifted again so that the remaining 1.5 s run in walking mode on whatever state the
             // zero steps left behind.
             e.walker->SetExternallySuspended(false);
         },
         {}, nullptr},
        {"non-finite step length, standing", "StandingEnemy", nullptr, nullptr,
         [](Enemy& e) {
             // Three bad steps but one expected message: the report must not repeat for each step
             // or bone.
             for (int i = 0; i < 3; ++i) e.controller->ManualFixedUpdate(kNaN);
         },
         {"[RagdollController] non-finite torque skipped"}, nullptr},
        {"non-finite step length, walking", "WalkingEnemy", nullptr, nullptr,
         [](Enemy& e) {
             // Calls the walker directly instead of going through the controller, so its own
             // torque check has to catch the NaN.
             for (int i = 0; i < 3; ++i) e.walker->ManualFixedUpdate(kNaN, 1.0f);
         },
         {"[WalkerFkPid] non-finite torque skipped"}, nullptr},
        {"walker log that cannot be opened", "WalkingEnemy", nullptr,
         [](Enemy& e) {
             // A folder where the file should go: creating the file fails whatever the permissions.
             std::filesystem::create_directories(Engine::DataFolder::Path() / "WalkerFkPidLog.txt");
             // Set before the first step, so the blocked path and the flag are both in place when
             // the walker first runs.
             e.walker->logToFile = true;
         },
         nullptr, {"[WalkerFkPid] Log open failed: "},
         [](const Enemy& e) {
             EXPECT_TRUE(e.walker->IsJointRegistered(e.Bone("Hips/UpperLegL"))) << "walking goes on without a log";
             // The enemy is built at the origin, so z above 0.1 means it has really moved forward.
             EXPECT_GT(e.hips->position().z, 0.1f) << "and it walks";
         }},
    };
}

TEST(RagdollBadInput, EachCaseLogsWhatItShouldFallsBackAndKeepsThePhysicsFinite) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Declared before the world so that it is destroyed after it: the enemy is gone by the
        // time its folder is removed.
        TempDataFolder data;
        EnemyWorld w;
        Json document = LoadTemplateDocument(c.kind);
        if (c.editTemplate) c.editTemplate(document);
        std::vector<Engine::FieldError> fieldErrors;
        auto enemyTemplate = Engine::Template::FromJson(document, c.name, fieldErrors);
        // The edited template must still load, because the cases are about running with bad data
        // and not about failing to parse it. A failure here ends the whole test, including the
        // remaining cases.
        ASSERT_NE(enemyTemplate, nullptr) << (fieldErrors.empty() ? "" : fieldErrors[0].message);

        // Starts listening after the template is parsed but before the enemy is built, so messages
        // from building count and those from parsing do not.
        ProblemLog problems;
        Enemy e;
        e.root = Engine::Instantiate(enemyTemplate, glm::vec3(0.0f), Engine::Math::kIdentity);
        e.controller = e.root->GetComponent<PIDRagdoll::RagdollController>();
        // The cases that use e.walker all pick the WalkingEnemy template.
        e.walker = e.root->GetComponent<PIDRagdoll::WalkerFkPid>();
        e.health = e.root->GetComponent<PIDRagdoll::RagdollHealth>();
        // Taken by position and not by name, so the lookup also works for the renamed hips.
        Engine::Transform* hips = e.root->transform()->GetChild(0);   // named "Pelvis" in one case
        e.hips = hips->gameObject()->GetComponent<Engine::RigidBody>();
        e.chest = hips->Find("Chest")->gameObject()->GetComponent<Engine::RigidBody>();
        ASSERT_NE(e.hips, nullptr);
        if (c.beforeStart) c.beforeStart(e);
        // One step lets the components start, so act meets a running enemy and beforeStart one
        // that has not run yet.
        w.Step();
        if (c.act) c.act(e);
        // Gives a bad value time to spread through the joints, and the fallback time to show in
        // the pose.
        w.Step(w.StepsOf(1.5f));

        // Searches the whole world and not just the enemy's root, so parts that were cut off are
        // checked as well.
        for (Engine::RigidBody* body : w.world.FindObjectsOfType<Engine::RigidBody>(true)) {
            EXPECT_TRUE(Finite(body->position()) && Finite(body->velocity()) && Finite(body->angularVelocity()))
                << body->gameObject()->name;
        }
        // Must be an ASSERT: the loop below indexes messages by the expected count and would read
        // past the end if fewer had been logged.
        ASSERT_EQ(problems.messages.size(), c.expectedMessages.size())
            << (problems.messages.empty() ? std::string("nothing logged") : problems.messages.front());
        // Comparing prefixes leaves room for details at the end, such as what follows "Log open
        // failed: ".
        for (std::size_t i = 0; i < c.expectedMessages.size(); ++i)
            EXPECT_TRUE(problems.messages[i].starts_with(c.expectedMessages[i])) << problems.messages[i];
        if (c.check) c.check(e);
    }
}

TEST(RagdollBadInput, DegenerateRotationsGiveFiniteControllerOutput) {
    // A zero quaternion has no inverse, yet the error is built from the inverse of the current
    // rotation. glm takes w first, as the identity below shows.
    const glm::quat zero(0.0f, 0.0f, 0.0f, 0.0f);
    // Length 5: scaled to unit length it is w 0.6, y 0.8, a turn of about 106° about y.
    const glm::quat unnormalised(3.0f, 0.0f, 4.0f, 0.0f);
    // With w at 0 both ways round are equally long, the edge of the shorter-arc choice.
    const glm::quat halfTurn(0.0f, 0.0f, 1.0f, 0.0f);
    const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
    struct Case {
        const char* name;
        glm::quat current, goal;
        float dt;
    };
    for (Case c : {Case{"zero current", zero, identity, 0.02f}, Case{"zero goal", identity, zero, 0.02f},
                   Case{"not normalised", unnormalised, identity, 0.02f}, Case{"half turn", identity, halfTurn, 0.02f},
                   Case{"zero step", halfTurn, identity, 0.0f}}) {
        SCOPED_TRACE(c.name);
        // Both gain sets are declared before their controllers, which refer to them, and so
        // outlive them.
        PIDRagdoll::PidSettings rotationGains;
        PIDRagdoll::PidControllerRotation rotation(rotationGains, identity);
        PIDMethod::PidSettings qGains;
        // An integral gain makes the stored error sum part of the output, so a bad value kept from
        // one step would surface in the next.
        qGains.ki = 5.0f;
        PIDMethod::PidControllerQ q(qGains);
        // The first step has no derivative and an empty integral, so history can only affect the
        // output from the second step on.
        for (int step = 0; step < 3; ++step) {
            EXPECT_TRUE(Finite(rotation.Update(c.current, c.goal, c.dt, 1.0f, 0.0f)));
            EXPECT_TRUE(Finite(q.Update(c.current, c.goal, c.dt)));
        }
        // The logarithms are also called on the raw inputs, without the product that forms the
        // error, so the degenerate values reach them unchanged.
        EXPECT_TRUE(Finite(PIDMethod::LogQuaternion(c.current).inner));
        EXPECT_TRUE(Finite(PIDRagdoll::PidControllerRotation::Log(c.goal)));
    }
}

}  // namespace
