#pragma once

// Shared by the hazard tests: a headless world with the project's physics layers and the baked
// content, stepped with a fixed frame time, and a driver that ticks manually driven components
// the way the level does.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/Resources.h"

namespace HazardsTest {

inline constexpr float kFrame = 0.02f;

/// Calls the given ticks from the engine's own hooks, in place of the level.
class Driver final : public Engine::Component {
public:
    std::function<void(float)> fixedTick;
    std::function<void(float)> frameTick;
    void FixedUpdate() override { if (fixedTick) fixedTick(world()->clock.fixedDeltaTime); }
    void Update() override { if (frameTick) frameTick(world()->clock.deltaTime); }
};

/// Every log message of the given type while it lives.
class LogCapture {
public:
    explicit LogCapture(Engine::LogType type) {
        id = Engine::Log::Subscribe([this, type](const std::string& message, const std::string&, Engine::LogType t) {
            if (t == type) messages.push_back(message);
        });
    }
    ~LogCapture() { Engine::Log::Unsubscribe(id); }
    std::vector<std::string> messages;

private:
    int id = 0;
};

class HazardWorld : public ::testing::Test {
protected:
    HazardWorld() {
        Engine::Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
        Engine::PhysicsWorld::LoadProjectSettings();
        world = std::make_unique<Engine::World>();
        driver = world->CreateObject("Driver")->AddComponent<Driver>();
    }
    ~HazardWorld() override { world.reset(); }

    void Run(float seconds) {
        int frames = static_cast<int>(seconds / kFrame + 0.5f);
        for (int i = 0; i < frames; ++i) world->Frame(kFrame);
    }
    /// Frames until `done` holds, at most `limit` seconds; the seconds it took.
    float RunUntil(const std::function<bool()>& done, float limit) {
        float elapsed = 0.0f;
        while (!done() && elapsed < limit) {
            world->Frame(kFrame);
            elapsed += kFrame;
        }
        return elapsed;
    }
    int CountObjectsNamed(const std::string& name) const {
        int count = 0;
        world->VisitObjects([&](Engine::GameObject* o) {
            count += o->name == name && !o->IsMarkedForDestroy();
            return true;
        }, true);
        return count;
    }
    Engine::GameObject* FindObjectNamed(const std::string& name) const {
        Engine::GameObject* found = nullptr;
        world->VisitObjects([&](Engine::GameObject* o) {
            if (!found && o->name == name && !o->IsMarkedForDestroy()) found = o;
            return !found;
        }, true);
        return found;
    }

    std::unique_ptr<Engine::World> world;
    Driver* driver = nullptr;
};

}  // namespace HazardsTest
