/*
 * Builds and films one scene. `Start` brings up the offscreen app first and then a world with a
 * renderer in it, so it has to succeed before anything else is called: until then the world and
 * renderer pointers are null. Ground, templates, camera and sun are then added to that world, and
 * `Simulate` and `Render` both step it through the app's frame call. `Capture` finally reads the
 * picture back through the renderer.
 */
#include "tools/showcase/Stage.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"

namespace Showcase {

namespace {
constexpr int kGroundLayer = 6;
}

Stage::Stage() = default;

// The app lets go of the script before `input` is destroyed, and the world, which owns the
// renderer, goes while the app is still up. This also runs after a failed `Start`, when the world
// is still null and resetting it does nothing.
Stage::~Stage() {
    app.SetScriptedInput(nullptr);
    world.reset();
    app.Shutdown();
}

bool Stage::Start(const std::filesystem::path& resources, int width, int height, unsigned seed, std::string& error) {
    Engine::Resources::SetRoot(resources);
    Engine::Log::SetPrintLevel(Engine::LogType::Warning);
    Engine::PhysicsWorld::LoadProjectSettings();

    Engine::AppSettings settings;
    settings.mode = Engine::AppMode::Offscreen;
    settings.width = width;
    settings.height = height;
    settings.pace = false;
    if (!app.Start(settings, error)) return false;
    app.SetScriptedInput(&input);

    world = std::make_unique<Engine::World>();
    world->headless = false;
    renderer = &world->AddSystem<Engine::Renderer>();
    // Seeded last, so random numbers drawn while the app and world come up do not shift the
    // sequence the scene sees.
    Engine::Random::InitState(seed);
    return true;
}

// Scripted events are keyed by this number: with 30 frames run, a press meant for the next one
// belongs to frame 31.
int Stage::NextFrame() const { return world->clock.frameCount + 1; }

Engine::GameObject* Stage::AddGround(const glm::vec3& centre, const glm::vec3& size, const Engine::Color& color) {
    Engine::GameObject* ground = world->CreateObject("Ground");
    ground->SetLayer(kGroundLayer);
    ground->transform()->SetPosition(centre);
    // The size is applied as scale to the cube. A centre at y = -0.5 with height 1 puts the top
    // face at y = 0, where templates stand.
    ground->transform()->SetLocalScale(size);
    ground->AddComponent<Engine::MeshFilter>()->primitive = "Cube";
    auto material = std::make_shared<Engine::Material>(Engine::Shader::Find("Lit"));
    material->SetColor("_BaseColor", color);
    ground->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(material);
    ground->AddComponent<Engine::BoxCollider>();
    return ground;
}

Engine::GameObject* Stage::Place(const std::string& path, const glm::vec3& position, float yaw, Engine::Transform* parent) {
    auto source = Engine::Resources::Load<Engine::Template>(path);
    if (!source) return nullptr;
    Engine::GameObject* placed = Engine::Instantiate(source, position, Engine::Math::Euler(0.0f, yaw, 0.0f));
    if (placed && parent) placed->transform()->SetParent(parent, true);
    return placed;
}

void Stage::AddCamera(const glm::vec3& position, const glm::vec3& lookAt, const Engine::Color& background) {
    Engine::GameObject* object = world->CreateObject("Camera");
    auto* camera = object->AddComponent<Engine::Camera>();
    camera->clearFlags = Engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = background;
    object->transform()->SetPosition(position);
    object->transform()->LookAt(lookAt);
}

void Stage::AddSun(const glm::vec3& eulerDegrees) {
    Engine::GameObject* sun = world->CreateObject("Sun");
    sun->AddComponent<Engine::Light>();
    sun->transform()->SetEulerAngles(eulerDegrees);
}

void Stage::Simulate(float seconds) {
    world->headless = true;
    // Adding a half rounds to the nearest frame, so a quotient just under a whole number loses
    // none: 0.5 s gives 30 frames, 0 s none.
    for (int i = 0, n = static_cast<int>(seconds / frameTime + 0.5f); i < n; ++i) app.Frame(*world, frameTime);
    world->headless = false;
}

// These frames advance the world too: three of them move the scene on by 0.05 s.
void Stage::Render(int frames) {
    for (int i = 0; i < frames; ++i) app.Frame(*world, frameTime);
}

bool Stage::Capture(const std::string& path, std::string& error) {
    return Engine::WritePng(renderer->ReadScreen(), path, error);
}

}  // namespace Showcase
