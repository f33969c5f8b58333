#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/platform/App.h"
#include "engine/platform/ScriptedInput.h"

namespace Engine {
class GameObject;
class Renderer;
class Transform;
class World;
}  // namespace Engine

namespace Showcase {

/// An offscreen world to take one picture in: a renderer, a random seed, optional ground, sun and
/// camera, templates placed by resource path, and scripted pointer input delivered the way the
/// platform delivers a finger's. Frames run at a fixed 1/60 s, so every picture is reproducible.
class Stage {
public:
    static constexpr float frameTime = 1.0f / 60.0f;

    Stage();
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    /// Loads from `resources`, starts offscreen rendering at `width` x `height` and seeds the
    /// random numbers. False with `error` set when there is no offscreen GL here.
    bool Start(const std::filesystem::path& resources, int width, int height, unsigned seed, std::string& error);

    Engine::World& World() { return *world; }
    Engine::ScriptedInput& Input() { return input; }
    /// The frame number the next `Render` or `Simulate` frame runs as.
    int NextFrame() const;

    /// A lit box of `size` centred on `centre`, with a static collider on the ground layer.
    Engine::GameObject* AddGround(const glm::vec3& centre, const glm::vec3& size, const Engine::Color& color);
    /// The template at `path` placed at `position`, turned `yaw` degrees (then moved under
    /// `parent`, keeping its pose); null when it does not load.
    Engine::GameObject* Place(const std::string& path, const glm::vec3& position, float yaw = 0.0f,
                              Engine::Transform* parent = nullptr);
    void AddCamera(const glm::vec3& position, const glm::vec3& lookAt, const Engine::Color& background);
    void AddSun(const glm::vec3& eulerDegrees);

    /// Frames that simulate without drawing (settling bodies, walking, input).
    void Simulate(float seconds);
    /// Frames that draw; the last one is what `Capture` writes.
    void Render(int frames);
    bool Capture(const std::string& path, std::string& error);

private:
    Engine::App app;
    std::unique_ptr<Engine::World> world;
    Engine::Renderer* renderer = nullptr;
    Engine::ScriptedInput input;
};

}  // namespace Showcase
