// voxelshowcase [--resources DIR] OUTPUT.png
//
// Lines up the baked voxel obstacle templates and the voxel enemy on a ground plane, cracks a few
// durable voxels so their decals show, renders one offscreen frame and writes it as PNG.
// Exit status 0 on success, 1 when rendering or writing fails, 2 on bad usage.

#include <cstdio>
#include <filesystem>
#include <string>
#include <type_traits>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/App.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/voxels/DurableObstacleVoxel.h"
#include "game/voxels/VoxelDebris.h"

namespace fs = std::filesystem;

namespace {

// Yields null when the template can't be loaded. Crack accepts that, so a missing template leaves
// a gap in the line-up instead of ending the run. `yaw` is in degrees about the vertical axis.
Engine::GameObject* Place(const std::string& path, const glm::vec3& position, float yaw = 0.0f) {
    auto t = Engine::Resources::Load<Engine::Template>(path);
    if (!t) return nullptr;
    return Engine::Instantiate(t, position, Engine::Math::Euler(0.0f, yaw, 0.0f));
}

/// Cracks the first voxels of kind T facing the camera (towards −z), one shot each.
template <class T>
void Crack(Engine::GameObject* root, int count) {
    if (!root) return;
    // Incremented before use, so the voxels of one call get 1001, 1002 and so on, and no two share
    // a shot. Each call starts over from 1000.
    int shot = 1000;
    for (T* voxel : root->GetComponentsInChildren<T>()) {
        // With a count of 6, six voxels are hit and the seventh pass breaks. Which ones are hit
        // depends on the order the component search returns them; zero or less hits none.
        if (count-- <= 0) break;
        Engine::Transform* t = voxel->transform();
        // Steps back from the centre by half the depth to reach the near face, then 0.1 sideways.
        // An unrotated voxel at (1, 1, 0) with a z scale of 0.2 is hit at (1.1, 1, -0.1).
        glm::vec3 face = t->position() - t->forward() * (t->lossyScale().z * 0.5f) + t->right() * 0.1f;
        // The branch is chosen at compile time, so T needs only the hit method of its own branch.
        if constexpr (std::is_same_v<T, Game::DurableObstacleVoxel>) {
            voxel->NotifyArrowHitChunk(++shot, face, t->forward());
        } else {
            // The call needs somewhere to report destruction; the result isn't used here.
            bool destroyed = false;
            voxel->ApplyArrowDamage(++shot, 1, face, t->forward(), nullptr, destroyed);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Climbs three levels from the program's path: a/b/c/voxelshowcase gives a/resources.
    // `--resources` replaces this.
    fs::path resources = fs::path(argv[0]).parent_path().parent_path().parent_path() / "resources";
    std::string output;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--resources" && i + 1 < argc) resources = argv[++i];
        else if (!argument.empty() && argument[0] != '-') output = argument;
        else return 2;
    }
    if (output.empty()) {
        std::fprintf(stderr, "usage: voxelshowcase [--resources DIR] OUTPUT.png\n");
        return 2;
    }
    // Root and project settings come before the first Place, which loads templates by path
    // relative to this root.
    Engine::Resources::SetRoot(resources);
    Engine::Log::SetPrintLevel(Engine::LogType::Warning);
    Engine::PhysicsWorld::LoadProjectSettings();

    Engine::App app;
    Engine::AppSettings settings;
    settings.mode = Engine::AppMode::Offscreen;
    settings.width = 1280;
    settings.height = 720;
    settings.pace = false;
    std::string error;
    if (!app.Start(settings, error)) {
        std::fprintf(stderr, "voxelshowcase: %s\n", error.c_str());
        return 1;
    }
    int status = 0;
    {
        // The world lives in its own block so that it and its renderer are destroyed before
        // `app.Shutdown()`.
        Engine::World world;
        world.headless = false;
        auto& renderer = world.AddSystem<Engine::Renderer>();
        // A fixed seed, set before anything is placed, makes draws from this generator start from
        // the same state on each run.
        Engine::Random::InitState(3);

        Engine::GameObject* ground = world.CreateObject("Ground");
        ground->SetLayer(6);
        // With a cube one unit high, a centre at -0.5 puts the top of the ground at y = 0, the
        // height at which the enemy is placed.
        ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});
        ground->transform()->SetLocalScale({40.0f, 1.0f, 20.0f});
        ground->AddComponent<Engine::MeshFilter>()->primitive = "Cube";
        auto grass = std::make_shared<Engine::Material>(Engine::Shader::Find("Lit"));
        grass->SetColor("_BaseColor", {0.45f, 0.6f, 0.4f, 1.0f});
        ground->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(grass);
        ground->AddComponent<Engine::BoxCollider>();

        Place("Templates/Obstacles/BrickWall", {-5.6f, 1.0f, 0.0f});
        Place("Templates/Obstacles/ChainWall", {-2.8f, 1.0f, 0.0f});
        // These three pointers are kept because their voxels are cracked below; the other
        // templates are only placed.
        Engine::GameObject* stone = Place("Templates/Obstacles/StoneBlock", {-0.2f, 1.0f, 0.5f});
        Engine::GameObject* crate = Place("Templates/Obstacles/Crate", {2.1f, 0.6f, 0.0f}, 15.0f);
        Engine::GameObject* mirror = Place("Templates/Obstacles/MirrorWall", {4.3f, 1.0f, 0.0f});
        // Half a turn points the enemy's forward axis towards -z, where the camera stands.
        Place("Templates/Enemies/VoxelEnemy", {6.3f, 0.0f, -0.8f}, 180.0f);
        Crack<Game::DurableObstacleVoxel>(stone, 12);
        Crack<Game::DurableObstacleVoxel>(crate, 6);
        Crack<Game::VoxelDebris>(mirror, 6);

        Engine::GameObject* cameraObject = world.CreateObject("Camera");
        auto* camera = cameraObject->AddComponent<Engine::Camera>();
        camera->clearFlags = Engine::CameraClearFlags::SolidColor;
        camera->backgroundColor = {0.55f, 0.7f, 0.9f, 1.0f};
        // The camera looks from -z, the side whose faces Crack hits. Position is set before
        // LookAt, since the direction depends on it: a drop of 1.5 over 8.6 units tilts the view
        // down by about 10 degrees.
        cameraObject->transform()->SetPosition({0.3f, 2.4f, -8.6f});
        cameraObject->transform()->LookAt({0.3f, 0.9f, 0.0f});
        Engine::GameObject* sun = world.CreateObject("Sun");
        sun->AddComponent<Engine::Light>();
        sun->transform()->SetEulerAngles({45.0f, 30.0f, 0.0f});

        // Runs three steps, 0.05 seconds of game time in all, and the image is read only after the
        // last.
        for (int i = 0; i < 3; ++i) app.Frame(world, 1.0f / 60.0f);
        Engine::Texture2D image = renderer.ReadScreen();
        if (!Engine::WritePng(image, output, error)) {
            std::fprintf(stderr, "voxelshowcase: %s\n", error.c_str());
            // Records the failure instead of returning, so the world is still torn down and the
            // app shut down.
            status = 1;
        }
    }
    app.Shutdown();
    return status;
}
