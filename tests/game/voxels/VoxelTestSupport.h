/*
 * Gives the voxel tests a seeded world that advances only when they call Step, helpers to load
 * templates, build cubes and count objects, and a recorder for log output. A cube from Cube is
 * handed over inactive, so the caller finishes its setup and then activates it.
 */
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"

namespace VoxelTesting {

/// A headless world with the project's physics layers and the baked resources.
class VoxelScene : public ::testing::Test {
protected:
    VoxelScene() {
        Engine::Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
        Engine::PhysicsWorld::LoadProjectSettings();
        world = std::make_unique<Engine::World>();
        // A fixed seed makes each test start from the same random sequence.
        Engine::Random::InitState(12345);
    }

    // A step is 0.02 s of simulated time, so 50 steps make one second.
    void Step(int count = 1) {
        for (int i = 0; i < count; ++i) world->Frame(0.02f);
    }

    Engine::GameObject* Load(const std::string& path) {
        auto t = Engine::Resources::Load<Engine::Template>(path);
        return t ? Engine::Instantiate(*t) : nullptr;
    }

    /// A unit cube object with a renderer and a box collider, inactive until the caller has set
    /// it up (so `Awake` sees the settings).
    Engine::GameObject* Cube(const std::string& name, const glm::vec3& position, Engine::Transform* parent = nullptr,
                             int layer = 0) {
        Engine::GameObject* o = world->CreateObject(name, parent);
        o->SetActive(false);
        o->SetLayer(layer);
        // The position is local to the parent if there is one, and in world space otherwise.
        if (parent) o->transform()->SetLocalPosition(position);
        else o->transform()->SetPosition(position);
        o->AddComponent<Engine::MeshFilter>()->primitive = "Cube";
        o->AddComponent<Engine::MeshRenderer>();
        o->AddComponent<Engine::BoxCollider>();
        return o;
    }

    int CountNamed(const std::string& name) const {
        int count = 0;
        world->VisitObjects([&](Engine::GameObject* o) {
            count += o->name == name && !o->IsMarkedForDestroy();
            return true;
        }, true);
        return count;
    }

    std::unique_ptr<Engine::World> world;
};

/// Collects log messages while it lives.
class LogCapture {
public:
    // The callback keeps a pointer to this object, so a LogCapture must not be copied or moved.
    LogCapture() : id(Engine::Log::Subscribe([this](const std::string& m, const std::string&, Engine::LogType) { text += m + "\n"; })) {}
    ~LogCapture() { Engine::Log::Unsubscribe(id); }
    bool Contains(const std::string& part) const { return text.find(part) != std::string::npos; }
    // Declared before id, so it is constructed before the subscription can append to it.
    std::string text;

private:
    int id;
};

}  // namespace VoxelTesting
