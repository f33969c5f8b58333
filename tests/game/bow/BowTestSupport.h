#pragma once

// Shared by the bow tests: a headless world with the project's physics layers and the baked
// content, the shipped player template under a level root, and a scripted main pointer that a
// driver hands to the player every physics step and frame, the way the level does.

#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/bow/BowLauncher.h"
#include "game/bow/Player.h"

namespace BowTest {

inline constexpr float kFrame = 0.02f;

/// Calls the given ticks from the engine's own hooks, in place of the level.
class Driver final : public Engine::Component {
public:
    std::function<void(float)> fixedTick;
    std::function<void(float)> frameTick;
    void FixedUpdate() override { if (fixedTick) fixedTick(world()->clock.fixedDeltaTime); }
    void Update() override { if (frameTick) frameTick(world()->clock.deltaTime); }
};

class BowWorld : public ::testing::Test {
protected:
    BowWorld() {
        Engine::Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
        Engine::PhysicsWorld::LoadProjectSettings();
        world = std::make_unique<Engine::World>();
        driver = world->CreateObject("Driver")->AddComponent<Driver>();
        level = world->CreateObject("Level")->transform();
    }
    ~BowWorld() override { world.reset(); }

    /// The shipped player in the level, facing +z, changed by `configure` before its start,
    /// started and driven by the scripted pointer.
    Game::Player* MakePlayer(const std::function<void(Game::BowLauncher&)>& configure = {}) {
        auto playerTemplate = Engine::Resources::Load<Engine::Template>("Templates/Player/Player");
        EXPECT_TRUE(playerTemplate);
        if (!playerTemplate) return nullptr;
        Engine::GameObject* object = Engine::Instantiate(playerTemplate, level);
        object->transform()->SetPosition({0.0f, 1.5f, 0.0f});
        auto* player = object->GetComponent<Game::Player>();
        launcher = player->bowLauncher.get();
        if (configure) configure(*launcher);
        player->ManualStart(level);
        Engine::Ref<Game::Player> ref(player);
        driver->fixedTick = [this, ref](float dt) { if (ref) ref->ManualFixedUpdate(dt, pointerDown, pointer); };
        driver->frameTick = [ref](float dt) { if (ref) ref->ManualUpdate(dt); };
        return player;
    }

    void Run(float seconds) {
        int frames = static_cast<int>(seconds / kFrame + 0.5f);
        for (int i = 0; i < frames; ++i) world->Frame(kFrame);
    }
    /// Frames until `done` holds, at most `limit` seconds of frames; the seconds it took.
    float RunUntil(const std::function<bool()>& done, float limit) {
        float elapsed = 0.0f;
        while (!done() && elapsed < limit) {
            world->Frame(kFrame);
            elapsed += kFrame;
        }
        return elapsed;
    }

    void Press(const glm::vec2& at) {
        pointer = at;
        pointerDown = true;
        world->Frame(kFrame);
    }
    void MoveTo(const glm::vec2& at) {
        pointer = at;
        world->Frame(kFrame);
    }
    void Release() {
        pointerDown = false;
        world->Frame(kFrame);
    }

    std::unique_ptr<Engine::World> world;
    Driver* driver = nullptr;
    Engine::Transform* level = nullptr;
    Game::BowLauncher* launcher = nullptr;
    bool pointerDown = false;
    glm::vec2 pointer{0.5f, 0.5f};
};

}  // namespace BowTest
