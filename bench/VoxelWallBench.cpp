// Walls of simple chain-trigger voxels (500, 2,000 and 10,000 voxels of the same size) broken
// by the same chain of hits in real Bullet: the frame with its physics step while the debris
// flies, ours against bare Bullet stepping a copy of the same bodies from the same state every
// step (Bench::BulletMirror). Ours should cost at most 1.2x bare Bullet, and the voxels still
// standing should cost nothing: with the same voxels broken, the frame should grow with the
// wall's size no faster than bare Bullet's (growth exponents within 0.03). Then, on the 2,000-voxel
// wall, the heap allocations per step once the debris is gone (its cubes have no collider, so they
// fall away and are gone after their lifetime) and the rest of the wall stands. Also times the
// bake of every shipped voxel source (content/VoxelSources), as the content build runs it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/CountingAllocator.h"
#include "bench/support/BulletMirror.h"
#include "bench/support/Growth.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/Records.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/voxels/ObstacleVoxel.h"
#include "tools/voxelbake/ObstacleVoxelGeneratorEditor.h"
#include "tools/voxelbake/VoxelGeneratorEditor.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kHits = 60;           ///< one every other step, each on a voxel still standing
constexpr int kBreakingSteps = 200;  ///< measured: the hits, then the debris flying
constexpr float kVoxelSize = 0.5f;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double Milliseconds(Clock::time_point since) { return Milliseconds(Clock::now() - since); }

/// The debris bodies in the simulation (the wall and the ground have none).
int CountBodies(Engine::World& world) {
    return Engine::PhysicsWorld::Of(world).bullet().getNonStaticRigidBodies().size();
}

struct WallRun {
    int voxels = 0, broken = 0, maxBodies = 0;
    double oursMs = 0.0, bareMs = 0.0;  ///< frame means while the debris flies
    double breakingMs = 0.0;            ///< the part of ours spent in the hits' breaks
    double oursMedianMs = 0.0, oursP95Ms = 0.0, oursMaxMs = 0.0;
    double driftUm = 0.0;               ///< how far the bare copy's bodies are from ours after a step
    double settledAllocations = -1.0;   ///< per step once the debris is gone; < 0 when not measured
};

std::shared_ptr<const Engine::Template> BakeWall(int columns, int rows) {
    const std::string text = R"({"$type": "ObstacleVoxelSource", "output": "Bench/Wall", "seed": 1,
        "mesh": "Cube", "material": "Templates/Obstacles/Materials/Brick", "scale": [)" +
                             std::to_string(kVoxelSize * static_cast<float>(columns)) + ", " +
                             std::to_string(kVoxelSize * static_cast<float>(rows)) + R"(, 1],
        "generator": {"resolution": [)" + std::to_string(columns) + ", " + std::to_string(rows) +
                             R"(, 2], "voxelLayer": 17, "gap": 0.04},
        "voxel": {"chainTrigger": true, "debrisCount": 6, "debrisLayer": 18, "debrisLifetime": 3}})";
    std::vector<std::string> errors, warnings;
    Engine::Json baked = Game::ObstacleVoxelGeneratorEditor::Bake(Engine::Json::parse(text), "wall", errors, warnings);
    std::vector<Engine::FieldError> loadErrors;
    return errors.empty() ? Engine::Template::FromJson(baked, "wall", loadErrors) : nullptr;
}

bool BreakTheWall(int columns, int rows, bool settle, WallRun& run) {
    Engine::World world;
    Engine::Random::InitState(7);
    Engine::GameObject* ground = world.CreateObject("Ground");
    ground->SetLayer(6);
    ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<Engine::BoxCollider>()->SetSize({120.0f, 1.0f, 120.0f});

    auto wall = BakeWall(columns, rows);
    if (!wall) {
        std::printf("VoxelWallBench: the wall did not bake\n");
        return false;
    }
    Engine::GameObject* root = Engine::Instantiate(*wall);
    root->transform()->SetPosition({0.0f, kVoxelSize * 0.5f * static_cast<float>(rows), 0.0f});
    auto voxels = root->GetComponentsInChildren<Game::ObstacleVoxel>();
    std::vector<Engine::Ref<Game::ObstacleVoxel>> alive(voxels.begin(), voxels.end());
    for (int i = 0; i < 5; ++i) world.Frame(0.02f);

    // Each hit breaks a chain of up to 27 voxels; the same hits on every wall size.
    const float dt = world.clock.fixedDeltaTime;
    Bench::BulletMirror bare(Engine::PhysicsWorld::Of(world).bullet());
    std::vector<double> ours;
    double bareTotal = 0.0;
    int hits = 0;
    std::size_t next = 0;
    double breakingTotal = 0.0;
    for (int step = 0; step < kBreakingSteps; ++step) {
        // The hit's break (its chain, the debris it throws out) is part of our frame, as when an
        // arrow's contact breaks the voxel in the game.
        const Clock::time_point breakStart = Clock::now();
        if (step % 2 == 0 && hits < kHits) {
            while (next < alive.size() && !alive[next]) ++next;
            if (next < alive.size()) {
                alive[next]->Break(true);
                ++hits;
            }
        }
        const double breakMs = Milliseconds(breakStart);
        breakingTotal += breakMs;
        // The copy steps first: its pair filter asks about objects the frame may destroy.
        bare.Sync();
        const Clock::time_point start = Clock::now();
        bare.Step(dt);
        const Clock::time_point bareDone = Clock::now();
        world.Frame(dt);
        bareTotal += Milliseconds(bareDone - start);
        ours.push_back(breakMs + Milliseconds(bareDone));
        run.driftUm += 1e6 * bare.MeanDrift() / kBreakingSteps;
        run.maxBodies = std::max(run.maxBodies, CountBodies(world));
    }
    std::sort(ours.begin(), ours.end());
    double total = 0.0;
    for (double ms : ours) total += ms;
    run.voxels = static_cast<int>(voxels.size());
    run.broken = static_cast<int>(std::count_if(alive.begin(), alive.end(), [](const auto& v) { return !v; }));
    run.oursMs = total / static_cast<double>(ours.size());
    run.bareMs = bareTotal / static_cast<double>(ours.size());
    run.breakingMs = breakingTotal / static_cast<double>(ours.size());
    run.oursMedianMs = ours[ours.size() / 2];
    run.oursP95Ms = ours[ours.size() * 95 / 100];
    run.oursMaxMs = ours.back();
    if (!settle) return true;

    // Settled: every cube has reached its lifetime; the frame itself must not allocate.
    for (int i = 0; i < 300 && CountBodies(world) > 0; ++i) world.Frame(dt);
    for (int i = 0; i < 5; ++i) world.Frame(dt);
    const long before = allocations.load();
    const int settledSteps = 200;
    for (int i = 0; i < settledSteps; ++i) world.Frame(dt);
    run.settledAllocations = static_cast<double>(allocations.load() - before) / settledSteps;
    return true;
}

bool BreakTheWalls() {
    Engine::Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
    Engine::PhysicsWorld::LoadProjectSettings();
    Engine::Log::SetPrintLevel(Engine::LogType::Error);
    struct Size {
        int columns, rows;
    };
    const Size sizes[] = {{25, 10}, {50, 20}, {100, 50}};
    std::printf("VoxelWallBench: walls of %.1f m voxels, 2 deep, %d hits (a chain each), %d frames measured\n",
                static_cast<double>(kVoxelSize), kHits, kBreakingSteps);
    std::vector<double> counts, oursMeans, bareMeans;
    for (const Size& size : sizes) {
        WallRun run;
        if (!BreakTheWall(size.columns, size.rows, size.columns == 50, run)) return false;
        std::printf("  %5d voxels (%d broken, up to %d debris bodies): frame mean ours %.3f ms, bare Bullet %.3f ms, "
                    "wall ratio %.3f (bodies %.2f um apart after a step)\n",
                    run.voxels, run.broken, run.maxBodies, run.oursMs, run.bareMs, run.oursMs / run.bareMs, run.driftUm);
        std::printf("        ours: median %.3f ms, p95 %.3f ms, max %.3f ms; the hits' breaks %.3f ms of the mean\n",
                    run.oursMedianMs, run.oursP95Ms, run.oursMaxMs, run.breakingMs);
        if (run.settledAllocations >= 0.0)
            std::printf("        settled (debris gone, %d voxels standing): %.2f allocations per step\n",
                        run.voxels - run.broken, run.settledAllocations);
        counts.push_back(run.voxels);
        oursMeans.push_back(run.oursMs);
        bareMeans.push_back(run.bareMs);
    }
    const double ours = Bench::GrowthExponent(counts, oursMeans);
    const double bare = Bench::GrowthExponent(counts, bareMeans);
    std::printf("  standing-voxel growth exponent (same voxels broken): ours %.3f, bare Bullet %.3f, difference %.3f "
                "(target <= 0.03)\n",
                ours, bare, ours - bare);
    return true;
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
    if (!BreakTheWalls()) return 1;
    BakeShippedContent();
    return 0;
}
