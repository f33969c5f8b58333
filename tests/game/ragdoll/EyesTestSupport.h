#pragma once

// Shared by the eye tests: a headless world stepped with a fixed frame time of 1/64 s (exact in
// binary, so a 1 s spin ends on a known frame) and helpers that read the renderers' overrides.

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"

namespace EyesTest {

inline constexpr float kFrame = 1.0f / 64.0f;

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

class EyeWorld : public ::testing::Test {
protected:
    EyeWorld() : world(std::make_unique<Engine::World>()) {}

    void Frames(int count) {
        for (int i = 0; i < count; ++i) world->Frame(kFrame);
    }
    Engine::MeshRenderer* AddRenderer(const std::string& name, Engine::Transform* parent = nullptr) {
        return world->CreateObject(name, parent)->AddComponent<Engine::MeshRenderer>();
    }
    static glm::vec3 PupilDirection(const Engine::RendererComponent& renderer) {
        Engine::MaterialPropertyBlock block;
        renderer.GetPropertyBlock(block);
        return glm::vec3(block.GetVector("_PupilDirection"));
    }
    static float PupilRadius(const Engine::RendererComponent& renderer) {
        Engine::MaterialPropertyBlock block;
        renderer.GetPropertyBlock(block);
        return block.GetFloat("_PupilRadius");
    }

    std::unique_ptr<Engine::World> world;
};

}  // namespace EyesTest
