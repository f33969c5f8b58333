#pragma once

// Shared by the tests of the arrow's companions: a headless world with the project's physics
// layers and the baked content, a small flying body that stands in for an arrow where a test is
// about one companion alone, and look-ups of the one-shot sounds and effects left behind.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/resources/Resources.h"

namespace ArrowCompanionsTest {

inline constexpr float kFrame = 0.02f;

/// Hands every collision report of its object to `onEnter` while the report is valid.
class ContactProbe final : public Engine::Component {
public:
    std::function<void(const Engine::Collision&)> onEnter;
    int enterCount = 0;
    void OnCollisionEnter(const Engine::Collision& collision) override {
        ++enterCount;
        if (onEnter) onEnter(collision);
    }
};

class CompanionWorld : public ::testing::Test {
protected:
    CompanionWorld() {
        Engine::Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
        Engine::PhysicsWorld::LoadProjectSettings();
        world = std::make_unique<Engine::World>();
    }
    ~CompanionWorld() override { world.reset(); }

    void Run(float seconds) {
        int frames = static_cast<int>(seconds / kFrame + 0.5f);
        for (int i = 0; i < frames; ++i) world->Frame(kFrame);
    }
    bool RunUntil(const std::function<bool()>& done, float limit) {
        for (float t = 0.0f; t < limit && !done(); t += kFrame) world->Frame(kFrame);
        return done();
    }

    /// A 0.1 m sphere of 0.05 kg without gravity at `position`, moving at `velocity`.
    Engine::RigidBody* MakeProjectile(const glm::vec3& position, const glm::vec3& velocity, int layer = 0) {
        Engine::GameObject* object = world->CreateObject("Projectile");
        object->SetLayer(layer);
        object->transform()->SetPosition(position);
        object->AddComponent<Engine::SphereCollider>()->SetRadius(0.05f);
        auto* body = object->AddComponent<Engine::RigidBody>();
        body->SetMass(0.05f);
        body->SetUseGravity(false);
        body->SetCollisionDetectionMode(Engine::CollisionDetectionMode::Continuous);
        body->SetVelocity(velocity);
        return body;
    }
    /// A box `size` across at `position`, on `layer`; static without `mass`.
    Engine::GameObject* MakeWall(const glm::vec3& position, const glm::vec3& size, int layer, float mass = 0.0f) {
        Engine::GameObject* object = world->CreateObject("Wall");
        object->SetLayer(layer);
        object->transform()->SetPosition(position);
        object->AddComponent<Engine::BoxCollider>()->SetSize(size);
        if (mass > 0.0f) {
            auto* body = object->AddComponent<Engine::RigidBody>();
            body->SetMass(mass);
            body->SetUseGravity(false);
        }
        return object;
    }

    /// The positional one-shots started so far that play `clip`.
    std::vector<Engine::AudioSource*> OneShotsOf(const std::shared_ptr<const Engine::AudioClip>& clip) const {
        std::vector<Engine::AudioSource*> found;
        for (auto* source : world->FindObjectsOfType<Engine::AudioSource>())
            if (source->IsTemporary() && source->clip == clip) found.push_back(source);
        return found;
    }
    std::vector<Engine::GameObject*> ObjectsNamed(const std::string& name) const {
        std::vector<Engine::GameObject*> found;
        world->VisitObjects([&](Engine::GameObject* o) {
            if (o->name == name && !o->IsMarkedForDestroy()) found.push_back(o);
            return true;
        }, true);
        return found;
    }

    std::unique_ptr<Engine::World> world;
};

}  // namespace ArrowCompanionsTest
