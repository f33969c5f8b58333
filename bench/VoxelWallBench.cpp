// A 1,000-voxel wall of simple chain-trigger voxels broken by a chain of hits in real Bullet:
// the cost of each frame's physics step while the debris flies, then the heap allocations per
// step once the debris has settled (its cubes have no collider, so they fall away and are gone
// after their lifetime) and the rest of the wall stands. Also times the bake of every shipped voxel
// source (content/VoxelSources), as the content build runs it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "bench/CountingAllocator.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/resources/Records.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/voxels/ObstacleVoxel.h"
#include "tools/voxelbake/ObstacleVoxelGeneratorEditor.h"
#include "tools/voxelbake/VoxelGeneratorEditor.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

int CountBodies(Engine::World& world) {
    return static_cast<int>(world.FindObjectsOfType<Engine::RigidBody>().size());
}

void BreakTheWall() {
    Engine::Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
    Engine::PhysicsWorld::LoadProjectSettings();
    Engine::Log::SetPrintLevel(Engine::LogType::Error);
    Engine::World world;
    Engine::Random::InitState(7);

    Engine::GameObject* ground = world.CreateObject("Ground");
    ground->SetLayer(6);
    ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<Engine::BoxCollider>()->SetSize({60.0f, 1.0f, 60.0f});

    auto source = Engine::Json::parse(R"({"$type": "ObstacleVoxelSource", "output": "Bench/Wall", "seed": 1,
        "mesh": "Cube", "material": "Templates/Obstacles/Materials/Brick", "scale": [12.5, 10, 1],
        "generator": {"resolution": [25, 20, 2], "voxelLayer": 17, "gap": 0.04},
        "voxel": {"chainTrigger": true, "debrisCount": 6, "debrisLayer": 18, "debrisLifetime": 3}})");
    std::vector<std::string> errors, warnings;
    Engine::Json baked = Game::ObstacleVoxelGeneratorEditor::Bake(source, "wall", errors, warnings);
    std::vector<Engine::FieldError> loadErrors;
    auto wall = errors.empty() ? Engine::Template::FromJson(baked, "wall", loadErrors) : nullptr;
    if (!wall) {
        std::printf("VoxelWallBench: the wall did not bake\n");
        return;
    }
    Engine::GameObject* root = Engine::Instantiate(*wall);
    root->transform()->SetPosition({0.0f, 5.0f, 0.0f});
    auto voxels = root->GetComponentsInChildren<Game::ObstacleVoxel>();
    std::vector<Engine::Ref<Game::ObstacleVoxel>> alive(voxels.begin(), voxels.end());
    for (int i = 0; i < 5; ++i) world.Frame(0.02f);

    // A hit every other step, each on a voxel still standing (its chain takes up to 17 more),
    // until about half the wall is down.
    const int kHits = 60;
    const float dt = world.clock.fixedDeltaTime;
    std::vector<double> flying;
    int hits = 0, maxBodies = 0;
    std::size_t next = 0;
    Clock::time_point breaking = Clock::now();
    for (int step = 0; step < 400; ++step) {
        if (step % 2 == 0) {
            while (next < alive.size() && !alive[next]) ++next;
            if (next < alive.size() && hits < kHits) {
                alive[next]->Break(true);
                ++hits;
            }
        }
        Clock::time_point start = Clock::now();
        world.Frame(dt);
        flying.push_back(Milliseconds(start));
        maxBodies = std::max(maxBodies, CountBodies(world));
        if ((next >= alive.size() || hits >= kHits) && CountBodies(world) == 0) break;
    }
    const double breakingMs = Milliseconds(breaking);
    std::sort(flying.begin(), flying.end());
    double total = 0.0;
    for (double ms : flying) total += ms;

    // Settled: every cube has reached its lifetime; the frame itself must not allocate.
    for (int i = 0; i < 200 && CountBodies(world) > 0; ++i) world.Frame(dt);
    for (int i = 0; i < 5; ++i) world.Frame(dt);
    const long before = allocations.load();
    const int settledSteps = 200;
    for (int i = 0; i < settledSteps; ++i) world.Frame(dt);
    const double perStep = static_cast<double>(allocations.load() - before) / settledSteps;
    const long standing = std::count_if(alive.begin(), alive.end(), [](const auto& v) { return static_cast<bool>(v); });

    std::printf("VoxelWallBench: %zu voxels, %d hits (a chain each), up to %d debris bodies at once, %.0f ms in all\n",
                voxels.size(), hits, maxBodies, breakingMs);
    std::printf("  frame with physics step while debris flies: mean %.3f ms, median %.3f ms, p95 %.3f ms, max %.3f ms (%zu frames)\n",
                total / static_cast<double>(flying.size()), flying[flying.size() / 2],
                flying[flying.size() * 95 / 100], flying.back(), flying.size());
    std::printf("  settled (debris at rest or gone, %ld voxels standing): %.2f allocations per step\n", standing, perStep);
}

void BakeShippedContent() {
    const fs::path content = BRAKEFIN_SOURCE_DIR "/content";
    Engine::Resources::SetRoot(content);
    Clock::time_point start = Clock::now();
    int sources = 0, failed = 0;
    for (const auto& entry : fs::directory_iterator(content / "VoxelSources")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        Engine::Json document;
        std::string error;
        std::vector<std::string> errors, warnings;
        if (!Engine::Records::ParseText(text.str(), document, error)) {
            ++failed;
            continue;
        }
        Engine::Json baked = document.value("$type", std::string()) == "VoxelBodySource"
                                 ? Game::VoxelGeneratorEditor::Bake(document, entry.path().filename().string(), errors)
                                 : Game::ObstacleVoxelGeneratorEditor::Bake(document, entry.path().filename().string(), errors, warnings);
        std::string written = Game::ObstacleVoxelGeneratorEditor::ToText(baked);
        failed += !errors.empty() || written.empty();
        ++sources;
    }
    std::printf("  bake of the shipped voxel content: %d sources in %.1f ms (%d failed; target < 10 s)\n", sources,
                Milliseconds(start), failed);
}

}  // namespace

int main() {
    BreakTheWall();
    BakeShippedContent();
    return 0;
}
