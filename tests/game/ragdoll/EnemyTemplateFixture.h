#pragma once

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/ragdoll/RagdollController.h"
#include "game/ragdoll/RagdollHealth.h"
#include "game/ragdoll/WalkerFkPid.h"

namespace RagdollTest {

/// A headless world with the project's physics and a large floor on the "Ground" layer, into
/// which the shipped enemy templates are instantiated; their `RagdollRoot` steps them through
/// the engine's physics loop, one physics step per frame.
class EnemyWorld {
public:
    /// `floorSize`: the floor's width and length, centred on the origin.
    explicit EnemyWorld(glm::vec2 floorSize = {40.0f, 40.0f}) {
        Engine::PhysicsSettings physicsSettings;
        Engine::PhysicsSettings::LoadFile(BRAKEFIN_SOURCE_DIR "/content/Settings/Physics.json", physicsSettings);
        physics.Configure(physicsSettings);
        Engine::PhysicsWorld::SetProjectSettings(physicsSettings);  // the templates name their layers
        Engine::GameObject* ground = world.CreateObject("Ground");
        ground->SetLayer(6);
        ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});
        ground->AddComponent<Engine::BoxCollider>()->SetSize({floorSize.x, 1.0f, floorSize.y});
    }

    /// One enemy from `Templates/Enemies/<kind>`, standing at `position` facing `yawDegrees`.
    struct Enemy {
        Engine::GameObject* root = nullptr;
        PIDRagdoll::RagdollController* controller = nullptr;
        PIDRagdoll::WalkerFkPid* walker = nullptr;
        PIDRagdoll::RagdollHealth* health = nullptr;
        Engine::RigidBody* hips = nullptr;
        Engine::RigidBody* chest = nullptr;

        Engine::RigidBody* Bone(const std::string& path) const {
            Engine::Transform* t = root->transform()->Find(path);
            return t ? t->gameObject()->GetComponent<Engine::RigidBody>() : nullptr;
        }
        glm::vec3 Heading() const { return root->transform()->rotation() * Engine::Math::kForward; }
        /// Fastest linear and angular speed of any body of the enemy.
        void TopSpeeds(float& linear, float& angular) const {
            linear = angular = 0.0f;
            for (auto* body : root->GetComponentsInChildren<Engine::RigidBody>(true)) {
                linear = std::max(linear, glm::length(body->velocity()));
                angular = std::max(angular, glm::length(body->angularVelocity()));
            }
        }
    };

    Enemy Spawn(const std::string& kind, const glm::vec3& position = glm::vec3(0.0f), float yawDegrees = 0.0f) {
        auto enemyTemplate = Engine::Resources::Load<Engine::Template>("Templates/Enemies/" + kind);
        Enemy e;
        if (!enemyTemplate) {
            ADD_FAILURE() << "cannot load Templates/Enemies/" << kind;
            return e;
        }
        e.root = Engine::Instantiate(enemyTemplate, position, Engine::Math::AngleAxis(yawDegrees, Engine::Math::kUp));
        e.controller = e.root->GetComponent<PIDRagdoll::RagdollController>();
        e.walker = e.root->GetComponent<PIDRagdoll::WalkerFkPid>();
        e.health = e.root->GetComponent<PIDRagdoll::RagdollHealth>();
        e.hips = e.Bone("Hips");
        e.chest = e.Bone("Hips/Chest");
        return e;
    }

    void Step(int count = 1) {
        for (int i = 0; i < count; ++i) world.Frame(world.clock.fixedDeltaTime);
    }
    int StepsOf(float seconds) const { return static_cast<int>(seconds / world.clock.fixedDeltaTime + 0.5f); }

    Engine::World world;
    Engine::PhysicsWorld& physics = Engine::PhysicsWorld::Of(world);
};

/// Degrees between a body's up axis and world up.
inline float TiltOf(const Engine::RigidBody* body) {
    return Engine::Math::Angle(body->rotation() * Engine::Math::kUp, Engine::Math::kUp);
}

inline glm::vec3 Flat(glm::vec3 v) {
    v.y = 0.0f;
    return v;
}

}  // namespace RagdollTest
