// Enemy death rules, the enemy root's stepping, the idle twist and the level's count of the living.

#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "game/ragdoll/BodyPartHp.h"
#include "game/ragdoll/RagdollHealth.h"
#include "game/ragdoll/RagdollLevelManager.h"
#include "game/ragdoll/RagdollRoot.h"
#include "game/ragdoll/RagdollYawOscillator.h"
#include "tests/game/ragdoll/RagdollFixture.h"

namespace RagdollTest {
namespace {

using PIDRagdoll::RagdollHealth;
using PIDRagdoll::RagdollLevelManager;

/// Collects info lines logged while it lives.
class InfoLog {
public:
    // The subscription captures this object's address, so an InfoLog has to stay where it was
    // built until its destructor unsubscribes. Warnings and errors are filtered out, so
    // lines.size() counts plain info lines only.
    InfoLog() {
        id = Engine::Log::Subscribe([this](const std::string& message, const std::string&, Engine::LogType type) {
            if (type == Engine::LogType::Log) lines.push_back(message);
        });
    }
    ~InfoLog() { Engine::Log::Unsubscribe(id); }
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& line : lines) n += line == text;
        return n;
    }
    std::vector<std::string> lines;

private:
    int id;
};

/// A humanoid with body parts on its hips and head and a health component, all set up the way a
/// template sets them up (fields first, then Awake).
struct MortalEnemy {
    RagdollWorld::Enemy enemy;
    Game::BodyPartHp* hipsPart;
    Game::BodyPartHp* headPart;
    RagdollHealth* health;
    std::vector<std::string> deaths;

    // Both body parts go on before the health component, whose list is expected to hold them as
    // soon as this constructor returns, with no further setup call.
    MortalEnemy(RagdollWorld& w, const glm::vec3& at, const char* name) : enemy(w.Spawn(at, DefaultSettings())) {
        enemy.body.root->name = name;
        hipsPart = enemy.body.hips->gameObject()->AddComponent<Game::BodyPartHp>();
        headPart = enemy.body.head->gameObject()->AddComponent<Game::BodyPartHp>();
        health = enemy.body.root->AddComponent<RagdollHealth>();
        // The listener keeps this object's address, so a MortalEnemy must not be copied or moved
        // once built.
        health->Died.AddListener([this](RagdollHealth* dead) { deaths.push_back(dead->gameObject()->name); });
    }
};

TEST(RagdollHealth, FindsTheHipsAndBodyPartsBelowIt) {
    RagdollWorld w;
    MortalEnemy e(w, {0.0f, 0.0f, 0.0f}, "Enemy");
    EXPECT_EQ(e.health->hips.get(), e.enemy.body.hips);
    ASSERT_EQ(e.health->bodyParts.size(), 2u);
    EXPECT_EQ(e.health->bodyParts[0].get(), e.hipsPart);
}

TEST(RagdollHealth, DiesOnceWhenTheLastPartIsCutOff) {
    RagdollWorld w;
    MortalEnemy e(w, {0.0f, 0.0f, 0.0f}, "Grunt");
    InfoLog log;
    e.hipsPart->DisconnectSelf();
    e.health->ManualUpdate();
    EXPECT_TRUE(e.health->IsAlive()) << "the head is still on";
    e.headPart->DisconnectSelf();
    EXPECT_TRUE(e.health->IsAlive()) << "rules are checked only when asked";
    e.health->ManualUpdate();
    EXPECT_FALSE(e.health->IsAlive());
    // A kill and an update after death have to change nothing; the single info line also rules out
    // one that gives the reason Again.
    e.health->Kill("Again");
    e.health->ManualUpdate();
    EXPECT_EQ(e.deaths, std::vector<std::string>{"Grunt"});
    EXPECT_EQ(log.Count("[RagdollHealth] Grunt died (AllBodyPartsDisconnected)"), 1);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(RagdollHealth, DiesBelowTheDeathHeightUnlessTheRuleIsOff) {
    for (bool heightCheck : {true, false}) {
        RagdollWorld w;
        // Beyond the edge of the floor: it drops past y = -5 in about a second.
        MortalEnemy e(w, {100.0f, 0.0f, 0.0f}, "Faller");
        e.health->useHeightCheck = heightCheck;
        InfoLog log;
        int onDeath = 0;
        e.health->onDeath.AddListener([&] { ++onDeath; });
        // The loop ends at the death, so the hips' height is read at that moment. With the rule
        // off all 150 steps (3 s at 0.02 s) pass and the enemy has to be alive at the end.
        for (int frame = 0; frame < 150 && e.health->IsAlive(); ++frame) {
            w.Step();
            e.health->ManualUpdate();
        }
        EXPECT_EQ(e.health->IsAlive(), !heightCheck);
        EXPECT_EQ(onDeath, heightCheck ? 1 : 0);
        if (heightCheck) {
            EXPECT_LT(e.enemy.body.hips->transform()->position().y, -5.0f);
            EXPECT_EQ(log.Count("[RagdollHealth] Faller died (BelowDeathHeight)"), 1);
        }
    }
}

TEST(RagdollLevelManager, LatchesAllDeadOnceAndSkipsDestroyedEnemies) {
    RagdollWorld w;
    Engine::GameObject* level = w.world.CreateObject("Level");
    std::vector<MortalEnemy*> enemies;
    // Held by pointer so that each enemy keeps its address when the vector grows; the Died
    // listener depends on it.
    std::vector<std::unique_ptr<MortalEnemy>> owned;
    for (int i = 0; i < 3; ++i) {
        owned.push_back(std::make_unique<MortalEnemy>(w, glm::vec3(2.0f * i, 0.0f, 0.0f), "E"));
        // Parented before the manager is added, because the manager is expected to know all three
        // enemies straight away.
        owned.back()->enemy.body.root->transform()->SetParent(level->transform());
    }
    auto* manager = level->AddComponent<RagdollLevelManager>();
    ASSERT_EQ(manager->TotalCount(), 3);
    EXPECT_EQ(manager->AliveCount(), 3);
    int allDead = 0, detected = 0;
    manager->onAllDead.AddListener([&] { ++allDead; });
    // Checking allDead inside the listener fixes the order of the two events: by the time this one
    // fires, onAllDead has already raised the counter to 1.
    manager->AllDeadDetected.AddListener([&] { EXPECT_EQ(allDead, 1) << "after onAllDead"; ++detected; });

    InfoLog log;
    owned[0]->health->Kill("Test");
    manager->ManualUpdate();
    EXPECT_EQ(manager->AliveCount(), 2);
    EXPECT_FALSE(manager->AllDead());
    owned[1]->health->Kill("Test");
    // Destroyed without ever dying, so the raw pointers in owned[2] dangle from here on. The next
    // update finds two dead and one gone, which counts as all dead; the one after it proves the
    // latch, as both counters stay at 1.
    w.world.DestroyImmediate(owned[2]->enemy.body.root);
    manager->ManualUpdate();
    manager->ManualUpdate();
    EXPECT_EQ(manager->AliveCount(), 0);
    EXPECT_TRUE(manager->AllDead());
    EXPECT_EQ(manager->TotalCount(), 3);
    EXPECT_EQ(allDead, 1);
    EXPECT_EQ(detected, 1);
    EXPECT_EQ(log.Count("[RagdollLevelManager] All ragdolls dead → triggering OnAllDead"), 1);
}

TEST(RagdollLevelManager, NothingExaminedNeverMeansAllDead) {
    RagdollWorld w;
    // An empty level has no living enemies either, yet zero alive out of zero examined must not
    // trigger the end.
    auto* manager = w.world.CreateObject("Level")->AddComponent<RagdollLevelManager>();
    manager->ManualUpdate();
    EXPECT_FALSE(manager->AllDead());

    RagdollHealth* listed = w.world.CreateObject("Enemy")->AddComponent<RagdollHealth>();
    // The repeated entry and the null are both ignored, which leaves a total of 1.
    manager->Register(listed);
    manager->Register(listed);
    manager->Register(nullptr);
    EXPECT_EQ(manager->TotalCount(), 1);
    w.world.DestroyImmediate(listed->gameObject());
    manager->ManualUpdate();
    EXPECT_FALSE(manager->AllDead()) << "a destroyed entry is not examined";
}

TEST(RagdollRoot, StartsAndStepsTheControllerInThePhysicsLoop) {
    RagdollWorld w;
    HumanoidRagdoll body = BuildHumanoidRagdoll(w.world, {0.0f, 0.0f, 0.0f});
    RagdollController* controller = AddRagdollController(body, DefaultSettings());
    body.root->AddComponent<PIDRagdoll::RagdollRoot>();
    w.Run(3.0f);
    EXPECT_FALSE(controller->GovernedBones().empty()) << "started";
    EXPECT_LT(Tilt(body.hips), 15.0f) << "driven upright every step";
}

TEST(RagdollYawOscillator, AlternatesTwistAndPauseAndTurnsOnlyAfterAPause) {
    RagdollWorld w;
    Engine::GameObject* go = w.world.CreateObject("Spinner");
    go->transform()->SetPosition({0.0f, 5.0f, 0.0f});
    go->AddComponent<Engine::SphereCollider>()->SetRadius(0.3f);
    auto* body = go->AddComponent<Engine::RigidBody>();
    body->SetUseGravity(false);
    auto* osc = go->AddComponent<PIDRagdoll::RagdollYawOscillator>();
    osc->bodies = {body};
    osc->holdMin = 0.3f;
    osc->holdMax = 0.1f;  // below holdMin: every twist lasts exactly holdMin
    osc->pauseMin = osc->pauseMax = 0.2f;
    Engine::Random::InitState(7);
    osc->ManualStart();
    EXPECT_FLOAT_EQ(osc->Timer(), 0.3f);
    // Later checks compare with this sign instead of a fixed one, so they hold for either starting
    // direction.
    const float firstDir = osc->CurrentDir();

    const float dt = 0.02f;
    int twistSteps = 0;
    // Only the oscillator is stepped here, not the world, so its torque shows up as spin at the
    // w.Step() that follows. 0.3 / 0.02 gives 15 steps, and one step of slack allows for rounding
    // in the timer.
    while (!osc->IsPausing()) {
        osc->ManualFixedUpdate(dt);
        ++twistSteps;
    }
    EXPECT_NEAR(twistSteps, 15, 1) << "0.3 s of 0.02 s steps";
    EXPECT_EQ(osc->CurrentDir(), firstDir) << "the direction turns at the end of the pause";
    w.Step();
    EXPECT_GT(body->angularVelocity().y * firstDir, 0.0f) << "twisted about world up";
    while (osc->IsPausing()) osc->ManualFixedUpdate(dt);
    EXPECT_EQ(osc->CurrentDir(), -firstDir);

    osc->oscillationEnabled = false;
    // Old spin is cleared so that any reading after the step would have to come from new torque.
    body->SetAngularVelocity(glm::vec3(0.0f));
    osc->ManualFixedUpdate(dt);
    w.Step();
    EXPECT_FLOAT_EQ(body->angularVelocity().y, 0.0f) << "switched off: no torque";
}

}  // namespace
}  // namespace RagdollTest
