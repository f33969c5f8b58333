#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "game/ragdoll/HumanoidRagdoll.h"
#include "game/ragdoll/IRagdollWalker.h"
#include "game/ragdoll/RagdollController.h"

namespace RagdollTest {

using namespace PIDRagdoll;

/// Ticks a controller inside every physics step, the way the enemy's root does in the game.
class ControllerTicker final : public Engine::Component {
public:
    Engine::Ref<RagdollController> controller;
    void FixedUpdate() override {
        if (controller) controller->ManualFixedUpdate(Engine::Time::fixedDeltaTime());
    }
};

/// Stands in for the walker until the gait exists: it records what the controller asks of it and
/// drives nothing, so in walker mode the body is a passive ragdoll.
class StandInWalker final : public Engine::Component, public IRagdollWalker {
public:
    bool walkEnabled = true;
    bool externallySuspended = false;
    std::shared_ptr<WalkerFkPidSettings> settings = std::make_shared<WalkerFkPidSettings>();
    int starts = 0;
    int steps = 0;
    float lastExternalPidFactor = -1.0f;
    std::vector<float> staggers;
    bool spinGuardCap = true;

    void ManualStart() override { ++starts; }
    void ManualFixedUpdate(float, float externalPidFactor) override {
        ++steps;
        lastExternalPidFactor = externalPidFactor;
    }
    void ApplyStagger(float impactSpeed) override {
        if (settings) staggers.push_back(impactSpeed);
    }
    bool WalkWanted() const override { return walkEnabled; }
    bool ExternallySuspended() const override { return externallySuspended; }
    void SetExternallySuspended(bool suspended) override { externallySuspended = suspended; }
    const WalkerFkPidSettings* Settings() const override { return settings.get(); }
    void SetSpinGuardCapEnabled(bool enabled) override { spinGuardCap = enabled; }
};

/// Collects errors logged while it lives.
class ErrorLog {
public:
    ErrorLog() {
        id = Engine::Log::Subscribe([this](const std::string& message, const std::string&, Engine::LogType type) {
            if (type == Engine::LogType::Error) messages.push_back(message);
        });
    }
    ~ErrorLog() { Engine::Log::Unsubscribe(id); }
    std::vector<std::string> messages;

private:
    int id;
};

/// A headless world with the project's physics, a floor on the "Ground" layer, one physics step
/// per frame.
class RagdollWorld {
public:
    RagdollWorld() {
        Engine::PhysicsSettings physicsSettings;
        Engine::PhysicsSettings::LoadFile(BRAKEFIN_SOURCE_DIR "/content/Settings/Physics.json", physicsSettings);
        physics.Configure(physicsSettings);
        Engine::GameObject* ground = world.CreateObject("Ground");
        ground->SetLayer(6);
        ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});
        ground->AddComponent<Engine::BoxCollider>()->SetSize({40.0f, 1.0f, 40.0f});
    }

    void Step(int count = 1) {
        for (int i = 0; i < count; ++i) world.Frame(world.clock.fixedDeltaTime);
    }
    /// Seconds of simulation, in whole physics steps.
    void Run(float seconds) { Step(static_cast<int>(seconds / world.clock.fixedDeltaTime + 0.5f)); }

    /// A humanoid with a started, ticked controller (or none when `settings` is null and
    /// `withController` is false).
    struct Enemy {
        HumanoidRagdoll body;
        RagdollController* controller = nullptr;
        StandInWalker* walker = nullptr;
    };
    Enemy Spawn(const glm::vec3& position, std::shared_ptr<const RagdollControllerSettings> settings,
                bool withController = true, bool withWalker = false) {
        Enemy e;
        e.body = BuildHumanoidRagdoll(world, position);
        if (!withController) return e;
        e.controller = AddRagdollController(e.body, std::move(settings));
        if (withWalker) {
            e.walker = e.body.root->AddComponent<StandInWalker>();
            e.controller->walkerFkPid = Engine::Ref<IRagdollWalker>(e.walker, e.walker);
        }
        e.controller->ManualStart();
        e.body.root->AddComponent<ControllerTicker>()->controller = e.controller;
        return e;
    }

    Engine::World world;
    Engine::PhysicsWorld& physics = Engine::PhysicsWorld::Of(world);
};

inline std::shared_ptr<RagdollControllerSettings> DefaultSettings() {
    return std::make_shared<RagdollControllerSettings>();
}

/// Degrees between a body's up axis and world up.
inline float Tilt(const Engine::RigidBody* body) {
    return Engine::Math::Angle(body->rotation() * Engine::Math::kUp, Engine::Math::kUp);
}

}  // namespace RagdollTest

namespace RagdollTest {

/// A controller whose only bone is a floating 1 kg ball as hips (no gravity, no other bones), so
/// one step's torque shows directly in the ball's angular velocity.
struct FloatingHips {
    Engine::GameObject* root = nullptr;
    Engine::RigidBody* body = nullptr;
    PIDRagdoll::RagdollController* controller = nullptr;
    StandInWalker* walker = nullptr;

    FloatingHips(Engine::World& world, std::shared_ptr<const PIDRagdoll::RagdollControllerSettings> settings,
                 bool withWalker = false) {
        root = world.CreateObject("Enemy");
        Engine::GameObject* hips = world.CreateObject("Hips", root->transform());
        hips->transform()->SetPosition({0.0f, 5.0f, 0.0f});
        hips->AddComponent<Engine::SphereCollider>()->SetRadius(0.2f);
        body = hips->AddComponent<Engine::RigidBody>();
        body->SetUseGravity(false);
        body->SetMaxAngularVelocity(100.0f);
        controller = root->AddComponent<PIDRagdoll::RagdollController>();
        controller->settings = std::move(settings);
        controller->hips = body;
        if (withWalker) {
            walker = root->AddComponent<StandInWalker>();
            controller->walkerFkPid = Engine::Ref<PIDRagdoll::IRagdollWalker>(walker, walker);
        }
        controller->ManualStart();
    }

    /// Turns the hips to `degrees` about world X, at rest.
    void Tilt(float degrees) {
        body->transform()->SetRotation(Engine::Math::AngleAxis(degrees, {1.0f, 0.0f, 0.0f}));
        body->SetAngularVelocity(glm::vec3(0.0f));
        Engine::PhysicsWorld::Of(*root->world()).SyncTransforms();
    }
};

}  // namespace RagdollTest
