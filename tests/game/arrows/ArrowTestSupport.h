#pragma once

// Shared by the arrow tests: a headless world with the project's physics layers and the baked
// content, arrows built from the shipped arrow template and ticked the way the bow ticks them,
// and the targets they meet (voxels, body parts of a standing humanoid, a cannon ball).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/arrows/Arrow.h"
#include "game/ragdoll/BodyPartHp.h"
#include "game/ragdoll/BodyPartHpSettings.h"
#include "game/ragdoll/HumanoidRagdoll.h"
#include "game/ragdoll/RagdollController.h"
#include "game/ragdoll/RagdollControllerSettings.h"
#include "game/voxels/DurableObstacleVoxel.h"

namespace ArrowTest {

inline constexpr float kFrame = 0.02f;
inline constexpr int kGroundLayer = 6;
inline constexpr int kEnemyLayer = 13;
inline constexpr int kVoxelLayer = 17;
inline constexpr int kBulletLayer = 19;
inline constexpr float kFullChargeThreshold = 0.85f;

/// Steps fired arrows from the engine's hooks the way the bow does: every physics step and every
/// frame, until they stick or expire. Ticks ragdoll controllers too.
class ArrowTicker final : public Engine::Component {
public:
    std::vector<Engine::Ref<Game::Arrow>> arrows;
    std::vector<Engine::Ref<PIDRagdoll::RagdollController>> controllers;

    void FixedUpdate() override {
        float dt = world()->clock.fixedDeltaTime;
        for (auto& c : controllers)
            if (c) c->ManualFixedUpdate(dt);
        for (auto& a : arrows)
            if (a && !a->IsStuck() && !a->IsExpired()) a->ManualFixedUpdate(dt);
    }
    void Update() override {
        for (auto& a : arrows)
            if (a && !a->IsStuck() && !a->IsExpired()) a->ManualUpdate(world()->clock.deltaTime);
    }
};

/// A standing humanoid whose chest and head carry hit points.
struct StandingEnemy {
    PIDRagdoll::HumanoidRagdoll body;
    PIDRagdoll::RagdollController* controller = nullptr;
    Game::BodyPartHp* chestHp = nullptr;
    Game::BodyPartHp* headHp = nullptr;
};

class ArrowWorld : public ::testing::Test {
protected:
    ArrowWorld() {
        Engine::Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
        Engine::PhysicsWorld::LoadProjectSettings();
        world = std::make_unique<Engine::World>();
        ticker = world->CreateObject("ArrowTicker")->AddComponent<ArrowTicker>();
        levelRoot = world->CreateObject("Level")->transform();
        arrowTemplate = Engine::Resources::Load<Engine::Template>("Templates/Arrows/Arrow");
    }
    ~ArrowWorld() override { world.reset(); }

    void Step(int count = 1) {
        for (int i = 0; i < count; ++i) world->Frame(kFrame);
    }
    void Run(float seconds) { Step(static_cast<int>(seconds / kFrame + 0.5f)); }
    /// Frames until `done` holds, at most `limit` seconds; whether it held.
    bool RunUntil(const std::function<bool()>& done, float limit) {
        for (float t = 0.0f; t < limit && !done(); t += kFrame) world->Frame(kFrame);
        return done();
    }

    /// An arrow of the shipped template, set up, nocked and launched from `from` along `dir` at
    /// `speed`. `configure` changes its settings before `Setup`.
    Game::Arrow* Fire(const glm::vec3& from, const glm::vec3& dir, float speed, bool charged,
                      const std::function<void(Game::Arrow&)>& configure = {}) {
        if (!arrowTemplate) {
            ADD_FAILURE() << "cannot load Templates/Arrows/Arrow";
            return nullptr;
        }
        glm::quat rotation = Engine::Math::LookRotation(glm::normalize(dir));
        Engine::GameObject* object = Engine::Instantiate(arrowTemplate, from, rotation);
        auto* arrow = object->GetComponent<Game::Arrow>();
        if (configure) configure(*arrow);
        arrow->Setup();
        arrow->SetLevelRoot(levelRoot);
        arrow->Nock(from, rotation);
        arrow->Activate(from, rotation, glm::normalize(dir) * speed, charged ? 1.0f : 0.0f, kFullChargeThreshold);
        ticker->arrows.emplace_back(arrow);
        return arrow;
    }

    /// A stand-alone 0.5 m voxel of `durability` at `position`, without debris.
    Game::DurableObstacleVoxel* MakeVoxel(const glm::vec3& position, int durability, float size = 0.5f) {
        Engine::GameObject* object = world->CreateObject("Voxel");
        object->SetActive(false);  // so that Awake sees the durability
        object->SetLayer(kVoxelLayer);
        object->transform()->SetPosition(position);
        object->AddComponent<Engine::BoxCollider>()->SetSize(glm::vec3(size));
        auto* voxel = object->AddComponent<Game::DurableObstacleVoxel>();
        voxel->EditorSetup(durability, nullptr);
        voxel->debrisCount = 0;
        object->SetActive(true);
        return voxel;
    }

    /// A static box on the enemy layer with hit points `hp`, standing in for a bone where a test
    /// needs body parts at exact places.
    Game::BodyPartHp* MakeBodyPart(const std::string& name, const glm::vec3& position, const glm::vec3& size,
                                   int hp = 3) {
        Engine::GameObject* object = world->CreateObject(name);
        object->SetActive(false);
        object->SetLayer(kEnemyLayer);
        object->transform()->SetPosition(position);
        object->AddComponent<Engine::BoxCollider>()->SetSize(size);
        auto* part = object->AddComponent<Game::BodyPartHp>();
        part->settings = HpSettings(hp);
        object->SetActive(true);
        return part;
    }

    /// A humanoid standing at `position` facing +Z (towards the archer), controlled and ticked,
    /// its chest and head with `hp` hit points.
    StandingEnemy SpawnEnemy(const glm::vec3& position, int hp = 3) {
        StandingEnemy e;
        e.body = PIDRagdoll::BuildHumanoidRagdoll(*world, position);
        e.controller = PIDRagdoll::AddRagdollController(
            e.body, std::make_shared<PIDRagdoll::RagdollControllerSettings>());
        e.controller->ManualStart();
        ticker->controllers.emplace_back(e.controller);
        e.chestHp = AddHp(e.body.chest->gameObject(), hp);
        e.headHp = AddHp(e.body.head->gameObject(), hp);
        return e;
    }

    static std::shared_ptr<Game::BodyPartHpSettings> HpSettings(int hp) {
        auto settings = std::make_shared<Game::BodyPartHpSettings>();
        settings->defaultHp = hp;
        return settings;
    }

    std::unique_ptr<Engine::World> world;
    ArrowTicker* ticker = nullptr;
    Engine::Transform* levelRoot = nullptr;
    std::shared_ptr<const Engine::Template> arrowTemplate;

private:
    Game::BodyPartHp* AddHp(Engine::GameObject* bone, int hp) {
        // Awake again once the settings are in: switching a jointed bone off and on instead would
        // take its body out of the simulation.
        auto* part = bone->AddComponent<Game::BodyPartHp>();
        part->settings = HpSettings(hp);
        part->Awake();
        return part;
    }
};

}  // namespace ArrowTest
