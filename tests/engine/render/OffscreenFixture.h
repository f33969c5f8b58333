/*
 * Gives each test a fresh offscreen app of 160 by 120 pixels with a world and a renderer in it. A
 * test fills the world through the Add helpers, runs frames, and then looks up colours in an image
 * by screen pixel or by world point. The helpers use `world` and `renderer`, so they work only
 * once SetUp has got through. The screen size is shared state, saved before the app starts and put
 * back at the end.
 */
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/App.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPipelineAsset.h"
#include "engine/render/Renderer.h"

namespace Engine::Testing {

/// A world rendered offscreen through EGL at a small size, with the shaders of the source tree.
/// Tests skip (with the reason) only where no GL context can be made at all.
class OffscreenFixture : public ::testing::Test {
public:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

    void SetUp() override {
        // Saved before anything can fail: GoogleTest runs TearDown even after a skip in SetUp, and
        // TearDown writes these values back.
        savedWidth = Screen::width();
        savedHeight = Screen::height();
        Shader::SetSearchPaths({BRAKEFIN_SOURCE_DIR "/content/Shaders"});
        AppSettings settings;
        settings.mode = AppMode::Offscreen;
        settings.width = kWidth;
        settings.height = kHeight;
        settings.pace = false;
        std::string error;
        // The skip returns from SetUp here, so `world` and `renderer` stay null and the test body
        // does not run.
        if (!app.Start(settings, error)) GTEST_SKIP() << "no offscreen GL context here: " << error;
        world = std::make_unique<World>();
        world->headless = false;
        renderer = &world->AddSystem<Renderer>();
        ASSERT_TRUE(renderer->HasGpu());
    }

    void TearDown() override {
        // The world goes first, so its renderer is destroyed while the app is still up. After a
        // skip the pointer is null and reset does nothing.
        world.reset();
        app.Shutdown();
        GraphicsSettings::SetRenderPipelineAsset(nullptr);
        Screen::SetSize(savedWidth, savedHeight);
    }

    void RenderFrames(int count = 1) {
        // The step is fixed at 1/60 s, so the result does not depend on how fast the machine is.
        for (int i = 0; i < count; ++i) app.Frame(*world, 1.0f / 60.0f);
    }

    /// Camera at `position` looking at `target`, solid dark background.
    Camera* AddCamera(glm::vec3 position, glm::vec3 target) {
        GameObject* object = world->CreateObject("Camera");
        auto* camera = object->AddComponent<Camera>();
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = {0.0f, 0.0f, 0.2f, 1.0f};
        object->transform()->SetPosition(position);
        // Needs the position set above, since the direction to the target depends on it.
        object->transform()->LookAt(target);
        return camera;
    }

    Light* AddSun(glm::vec3 eulerDegrees) {
        GameObject* object = world->CreateObject("Sun");
        auto* light = object->AddComponent<Light>();
        object->transform()->SetEulerAngles(eulerDegrees);
        return light;
    }

    static std::shared_ptr<Material> LitMaterial(Color color) {
        auto material = std::make_shared<Material>(Shader::Find("Lit"));
        material->SetColor("_BaseColor", color);
        return material;
    }

    MeshRenderer* AddMesh(PrimitiveType shape, std::shared_ptr<const Material> material, glm::vec3 position,
                          glm::vec3 scale = glm::vec3(1.0f)) {
        GameObject* object = world->CreateObject("Mesh");
        object->AddComponent<MeshFilter>()->SetMesh(Mesh::Primitive(shape));
        auto* renderer = object->AddComponent<MeshRenderer>();
        renderer->SetSharedMaterial(std::move(material));
        object->transform()->SetPosition(position);
        object->transform()->SetLocalScale(scale);
        return renderer;
    }

    /// RGBA at screen pixel (x, y) counted from the bottom-left, as the game's coordinates are.
    Color PixelAt(const Texture2D& image, glm::vec2 screenPoint) const {
        int x = glm::clamp(static_cast<int>(screenPoint.x), 0, image.width - 1);
        // Image rows count from the top, so y is flipped: with a height of 120, y = 0 reads row
        // 119 and y = 60 reads row 59. Points outside the image read the nearest edge pixel.
        int y = glm::clamp(image.height - 1 - static_cast<int>(screenPoint.y), 0, image.height - 1);
        const std::uint8_t* p = image.PixelAt(x, y);
        return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
    }

    // Reads whatever was drawn at that pixel, so something nearer to the camera hides the point
    // asked for.
    Color PixelAtWorld(const Texture2D& image, const Camera& camera, glm::vec3 world) const {
        return PixelAt(image, glm::vec2(camera.WorldToScreenPoint(world)));
    }

    App app;
    std::unique_ptr<World> world;
    // Refers to a system of the current `world`; a test that replaces the world must fetch it
    // again.
    Renderer* renderer = nullptr;

private:
    int savedWidth = 0, savedHeight = 0;
};

inline float Brightness(const Color& c) { return (c.r + c.g + c.b) / 3.0f; }

}  // namespace Engine::Testing
