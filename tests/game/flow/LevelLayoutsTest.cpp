// Levels 6 to 20 played alone in the shipped game scene: each loads with a player that a cannon
// bullet fails and enemies to clear; every enemy of a drag-bow level stands where a full or a weak
// shot can reach it (the drag bow's pitch is fixed, so only the distance decides the height); and
// in the mirror-gate level a shot at a reflective panel bounces off harmlessly while each enemy
// is hit through its gap.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/bow/BowLauncher.h"
#include "game/bow/BowLauncherHold.h"
#include "game/bow/Player.h"
#include "game/bow/PlayerCollision.h"
#include "game/hazards/CannonLauncher.h"
#include "game/ragdoll/BodyPartHp.h"
#include "game/ragdoll/RagdollLevelManager.h"
#include "tests/game/flow/GameSceneRun.h"

namespace {

using GameSceneTest::GameSceneRun;
using GameSceneTest::LevelAlone;
using GameSceneTest::RunOptions;

constexpr int kFirstLevel = 6;
constexpr int kLastLevel = 20;
constexpr int kEnemyLayer = 13;
constexpr int kCannonBulletLayer = 19;

std::string LevelName(int number) { return "Level" + std::to_string(number); }

/// The first object of that name in the level that carries a collider.
Engine::GameObject* FindColliderObject(Game::Level& level, const std::string& name) {
    for (Engine::Collider* collider : level.gameObject()->GetComponentsInChildren<Engine::Collider>())
        if (collider->gameObject()->name == name) return collider->gameObject();
    return nullptr;
}

/// The solid enemy colliders of one ragdoll: bones and voxel body parts.
Engine::Bounds BodyBounds(PIDRagdoll::RagdollHealth& enemy) {
    Engine::Bounds box;
    bool any = false;
    for (Engine::Collider* collider : enemy.gameObject()->GetComponentsInChildren<Engine::Collider>()) {
        if (collider->isTrigger() || collider->gameObject()->layer() != kEnemyLayer) continue;
        const Engine::Bounds b = collider->bounds();
        if (!any) box.SetMinMax(b.min(), b.max());
        box.Encapsulate(b.min());
        box.Encapsulate(b.max());
        any = true;
    }
    return box;
}

/// Height of a level shot from `from` after `distance` horizontal units at `speed`.
float ShotHeightAt(const glm::vec3& from, float distance, float speed, float gravity) {
    const float t = distance / speed;
    return from.y - 0.5f * gravity * t * t;
}

int TotalHp(PIDRagdoll::RagdollHealth& enemy) {
    int hp = 0;
    for (Game::BodyPartHp* part : enemy.gameObject()->GetComponentsInChildren<Game::BodyPartHp>())
        hp += part->IsAlive() ? part->CurrentHp() : 0;
    return hp;
}

TEST(LevelLayouts, EachLoadsWithAPlayerThatBulletsFailAndEnemiesToClear) {
    for (int number = kFirstLevel; number <= kLastLevel; ++number) {
        SCOPED_TRACE(LevelName(number));
        GameSceneRun run(LevelAlone(LevelName(number)));
        ASSERT_TRUE(run.PlayUntilLevel(LevelName(number), 2.0f));
        run.Play(1.0f);
        Game::Level* level = run.Level();
        ASSERT_NE(level, nullptr);
        EXPECT_FALSE(level->End()) << "nothing ends the level in its first second";

        Game::Player* player = level->GetPlayer();
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(player->bowLauncher);
        const bool holdBow = dynamic_cast<Game::BowLauncherHold*>(player->bowLauncher.get()) != nullptr;
        EXPECT_EQ(holdBow, level->useAimCamera) << "the hold bow exactly in the aim-camera levels";

        auto* hit = player->gameObject()->GetComponentInChildren<Game::PlayerCollision>();
        ASSERT_NE(hit, nullptr);
        EXPECT_NE(hit->failLayerMask & (Engine::LayerMaskBits{1} << kCannonBulletLayer), 0);

        ASSERT_NE(level->RagdollLevelManager(), nullptr);
        EXPECT_GT(level->RagdollLevelManager()->TotalCount(), 0);
        EXPECT_EQ(level->RagdollLevelManager()->AliveCount(), level->RagdollLevelManager()->TotalCount());
    }
}

// The drag bow shoots level at 10 or 30 units per second and the arrow only falls, so an enemy
// is in reach when one of the two trajectories passes through its body at its distance.
TEST(LevelLayouts, EveryDragBowEnemyStandsOnAReachableTrajectory) {
    for (int number = kFirstLevel; number <= kLastLevel; ++number) {
        SCOPED_TRACE(LevelName(number));
        GameSceneRun run(LevelAlone(LevelName(number)));
        ASSERT_TRUE(run.PlayUntilLevel(LevelName(number), 2.0f));
        run.Play(0.3f);  // the enemies settle on their feet
        Game::Level* level = run.Level();
        ASSERT_NE(level, nullptr);
        Game::BowLauncher* bow = level->GetPlayer()->bowLauncher.get();
        if (level->useAimCamera) continue;  // the hold bow pitches up to its target
        ASSERT_TRUE(bow->launchPoint);

        const glm::vec3 from = bow->launchPoint->position();
        const float gravity = -Engine::PhysicsWorld::Of(*run.world).gravity().y;
        for (auto* enemy : level->gameObject()->GetComponentsInChildren<PIDRagdoll::RagdollHealth>()) {
            SCOPED_TRACE(enemy->gameObject()->name);
            const Engine::Bounds body = BodyBounds(*enemy);
            const glm::vec2 flat{body.center.x - from.x, body.center.z - from.z};
            const float distance = glm::length(flat);
            const float yaw = glm::degrees(std::atan2(flat.x, flat.y));
            EXPECT_LE(std::abs(yaw), bow->maxAimAngle);
            const float high = ShotHeightAt(from, distance, bow->maxLaunchSpeed, gravity);
            const float low = ShotHeightAt(from, distance, bow->minLaunchSpeed, gravity);
            const auto within = [&](float y) { return y > body.min().y + 0.1f && y < body.max().y - 0.1f; };
            EXPECT_TRUE(within(high) || within(low))
                << "at " << distance << " units the shots pass at " << high << " and " << low << ", the body spans "
                << body.min().y << " to " << body.max().y;
        }
    }
}

class MirrorGate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(run.PlayUntilLevel("Level12", 2.0f));
        run.Play(0.5f);
        level = run.Level();
        ASSERT_NE(level, nullptr);
        bow = level->GetPlayer()->bowLauncher.get();
    }

    /// A full shot with the bow turned towards `target`; the hit points the level's enemies lost.
    int ShootAt(const glm::vec3& target) {
        const glm::vec3 from = bow->launchPoint->position();
        const float yaw = glm::degrees(std::atan2(target.x - from.x, target.z - from.z));
        bow->launcherPivot->SetLocalRotation(glm::angleAxis(glm::radians(yaw), glm::vec3(0.0f, 1.0f, 0.0f)));
        const int before = LevelHp();
        bow->Fire(1.0f);
        run.Play(1.0f);
        return before - LevelHp();
    }
    int LevelHp() const {
        int hp = 0;
        for (auto* enemy : level->gameObject()->GetComponentsInChildren<PIDRagdoll::RagdollHealth>())
            hp += TotalHp(*enemy);
        return hp;
    }
    PIDRagdoll::RagdollHealth& Enemy(const std::string& name) const {
        for (auto* enemy : level->gameObject()->GetComponentsInChildren<PIDRagdoll::RagdollHealth>())
            if (enemy->gameObject()->name == name) return *enemy;
        ADD_FAILURE() << "no enemy " << name;
        return *level->gameObject()->GetComponentInChildren<PIDRagdoll::RagdollHealth>();
    }

    GameSceneRun run{LevelAlone("Level12")};
    Game::Level* level = nullptr;
    Game::BowLauncher* bow = nullptr;
};

TEST_F(MirrorGate, AShotAtAPanelBouncesOffAndHurtsNobody) {
    Engine::GameObject* panel = FindColliderObject(*level, "ReflectivePanelCentre");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(ShootAt(panel->transform()->position()), 0);
}

TEST_F(MirrorGate, EachEnemyIsHitThroughItsGap) {
    for (const char* name : {"EnemyInTheGap", "EnemyPastThePanel"}) {
        SCOPED_TRACE(name);
        EXPECT_GT(ShootAt(BodyBounds(Enemy(name)).center), 0);
    }
}

/// Plays a level with real arrows: every shot is a full draw at a body part of a living enemy
/// (the gunners of cannons first, then the nearest), aimed along the arrow's falling path. The
/// hold bow pitches to its target; the drag bow only turns, as a player's drag would.
class Marksman {
public:
    explicit Marksman(GameSceneRun& run) : run(run) {}

    /// Shoots until the level ends or `seconds` have passed; whether it was cleared.
    bool Clear(float seconds) {
        Engine::Ref<Game::Level> level(run.Level());  // a failed level is replaced by a new one
        Game::BowLauncher* bow = level->GetPlayer()->bowLauncher.get();
        const float gravity = -Engine::PhysicsWorld::Of(*run.world).gravity().y;
        for (int shot = 0; shot * kShotInterval < seconds && level && !level->End(); ++shot) {
            if (const std::optional<glm::vec3> target = NextTarget(*level, shot, gravity)) {
                const glm::vec3 from = bow->launchPoint->position();
                const glm::vec3 to = *target - from;
                const float yaw = glm::degrees(std::atan2(to.x, to.z));
                const float pitch = level->useAimCamera ? Elevation(to, bow->maxLaunchSpeed, gravity) : 0.0f;
                // Turned about the vertical, then raised about the bow's own right (+x down).
                bow->launcherPivot->SetLocalRotation(glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)) *
                                                     glm::angleAxis(glm::radians(-pitch), glm::vec3(1, 0, 0)));
                bow->Fire(1.0f);
                ++shots;
            }
            run.Play(kShotInterval);
        }
        failed = !level || level->Failed();
        return level && level->Cleared();
    }
    /// The level was failed (a bullet reached the player) before it could be cleared.
    bool Failed() const { return failed; }
    int Shots() const { return shots; }

private:
    static constexpr float kShotInterval = 0.12f;

    /// The low launch elevation, degrees, that lands a shot of `speed` at `to`.
    static float Elevation(const glm::vec3& to, float speed, float gravity) {
        const float r = glm::length(glm::vec2(to.x, to.z));
        const float v2 = speed * speed;
        const float root = v2 * v2 - gravity * (gravity * r * r + 2.0f * to.y * v2);
        if (root < 0.0f) return 45.0f;
        return glm::degrees(std::atan((v2 - std::sqrt(root)) / (gravity * r)));
    }

    /// The part to shoot at next: on the enemy that matters most, the living part nearest to
    /// where a full shot can pass (the drag bow) or the highest one (the hold bow), so a shot
    /// cuts parts loose rather than knocking the legs away; every third shot takes another part.
    std::optional<glm::vec3> NextTarget(Game::Level& level, int shot, float gravity) const {
        Game::BowLauncher& bow = *level.GetPlayer()->bowLauncher;
        const glm::vec3 from = bow.launchPoint->position();
        PIDRagdoll::RagdollHealth* best = nullptr;
        float bestScore = 0.0f;
        for (auto* enemy : level.gameObject()->GetComponentsInChildren<PIDRagdoll::RagdollHealth>()) {
            if (!enemy->IsAlive()) continue;
            float score = -glm::length(BodyBounds(*enemy).center - from);
            for (auto* cannon : level.gameObject()->GetComponentsInChildren<Game::CannonLauncher>())
                if (cannon->sourceRagdoll.get() == enemy->gameObject()) score += 100.0f;
            if (!best || score > bestScore) best = enemy, bestScore = score;
        }
        if (!best) return std::nullopt;
        std::vector<std::pair<float, glm::vec3>> parts;  // (miss, centre)
        for (Engine::Collider* collider : best->gameObject()->GetComponentsInChildren<Engine::Collider>()) {
            if (collider->isTrigger() || collider->gameObject()->layer() != kEnemyLayer) continue;
            auto* part = collider->gameObject()->GetComponent<Game::BodyPartHp>();
            if (part && !part->IsAlive()) continue;
            const glm::vec3 centre = collider->bounds().center;
            const float distance = glm::length(glm::vec2(centre.x - from.x, centre.z - from.z));
            const float miss = level.useAimCamera
                                   ? -centre.y
                                   : std::abs(ShotHeightAt(from, distance, bow.maxLaunchSpeed, gravity) - centre.y);
            parts.emplace_back(miss, centre);
        }
        if (parts.empty()) return BodyBounds(*best).center;
        std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        const std::size_t pick = shot % 3 == 2 ? static_cast<std::size_t>(shot / 3) % parts.size() : 0;
        return parts[pick].second;
    }

    GameSceneRun& run;
    bool failed = false;
    int shots = 0;
};

/// The levels of the shipped "13_a" table after the first five.
std::vector<std::string> TableLevelsAfterTheFirstFive() {
    std::ifstream in(std::string(BRAKEFIN_RESOURCE_DIR) + "/LevelTables/LevelTable_13_a.json");
    const Engine::Json table = Engine::Json::parse(in);
    std::vector<std::string> names;
    for (const auto& name : table["levelNames"]) names.push_back(name.get<std::string>());
    names.erase(names.begin(), names.begin() + std::min<std::ptrdiff_t>(5, std::ssize(names)));
    return names;
}

class LevelClear : public ::testing::TestWithParam<std::string> {};

TEST_P(LevelClear, RealArrowsClearIt) {
    const std::string& name = GetParam();
    Engine::Random::InitState(1);  // the same shower of debris and the same stagger whatever ran before
    GameSceneRun run(LevelAlone(name));
    ASSERT_TRUE(run.PlayUntilLevel(name, 2.0f));
    run.Play(0.5f);  // past the input lock
    Marksman marksman(run);
    EXPECT_TRUE(marksman.Clear(20.0f)) << (marksman.Failed() ? "failed" : "still playing") << " after "
                                       << marksman.Shots() << " shots";
}

INSTANTIATE_TEST_SUITE_P(Table13a, LevelClear, ::testing::ValuesIn(TableLevelsAfterTheFirstFive()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
