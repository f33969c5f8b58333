// The heaviest level of the shipped "13_a" table played by the autoplay bot at a fixed 60 Hz frame
// time, headless (or offscreen with --offscreen, which adds the render submission). Prints the
// mean and 99th-percentile cost of the App's frame (physics steps, game logic and, offscreen,
// rendering), each of those parts on its own, the bot's decision time apart, and the process's peak
// resident memory.
// Targets: mean < 4 ms and p99 < 8 ms headless; peak < 200 MB.
//
//   ScenarioBench [--offscreen] [--seconds S] [--seed N]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/App.h"
#include "engine/platform/Application.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Records.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/storage/KeyValueStore.h"
#include "game/flow/LevelTable.h"
#include "game/flow/Main.h"
#include "game/flow/UserData.h"
#include "services/SaveData.h"
#include "services/SystemService.h"

namespace {

// Also used to build the save record's test group value, "LevelTable_13_a", so the table that is
// weighed and the one named in the record stay the same.
constexpr const char* kTable = "13_a";
constexpr float kFrameTime = 1.0f / 60.0f;

/// Peak resident set of this process, in megabytes (VmHWM).
double PeakResidentMegabytes() {
    // The kernel writes the value in kB after the label, and strtod skips the blanks and stops at
    // the unit: "VmHWM: 204800 kB" gives 200.0. The result is 0 if the file or the line is not
    // there.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0.0;
}

/// Bodies and colliders a level brings into the physics world, its weight for this benchmark.
int PhysicsWeight(const std::shared_ptr<const Engine::Template>& level) {
    // The scratch world lives only for this call, so nothing built for weighing is left over for
    // the measured run.
    Engine::World scratch;
    scratch.headless = true;
    Engine::GameObject* root = Engine::Instantiate(level);
    if (!root) return 0;
    // Bodies and colliders count alike and are added up, so one body with two colliders weighs 3.
    return static_cast<int>(root->GetComponentsInChildren<Engine::RigidBody>(true).size() +
                            root->GetComponentsInChildren<Engine::Collider>(true).size());
}

struct Stats {
    // In the unit of the samples, here milliseconds. All three stay 0 when there are no samples.
    double mean = 0.0, p99 = 0.0, max = 0.0;
};

// Takes its own copy, because finding the percentile sorts the samples and the caller's list
// should keep its frame order.
Stats Summarise(std::vector<double> samples) {
    Stats stats;
    if (samples.empty()) return stats;
    double sum = 0.0;
    for (double s : samples) sum += s;
    stats.mean = sum / static_cast<double>(samples.size());
    std::sort(samples.begin(), samples.end());
    // The index is rounded down: 1800 samples give index 1782, with 17 larger samples above it.
    // With 100 samples or fewer this is the last index, so p99 equals the maximum.
    stats.p99 = samples[std::min(samples.size() - 1, static_cast<std::size_t>(0.99 * static_cast<double>(samples.size())))];
    stats.max = samples.back();
    return stats;
}

}  // namespace

int main(int argc, char** argv) {
    bool offscreen = false;
    double seconds = 30.0;
    unsigned long seed = 1;
    // An option that takes a value is accepted only if another argument follows, and that argument
    // is consumed with it. Unknown arguments are passed over silently, and a --seconds value that
    // is not a number becomes 0.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--offscreen") offscreen = true;
        else if (arg == "--seconds" && i + 1 < argc) seconds = std::strtod(argv[++i], nullptr);
        else if (arg == "--seed" && i + 1 < argc) seed = std::strtoul(argv[++i], nullptr, 10);
    }
    // The same seed, the same enemies' sway and the same shots.
    Engine::Random::InitState(static_cast<std::uint32_t>(seed));

    Engine::PhysicsWorld::LoadProjectSettings();
    auto table = Game::LevelTable::Load(kTable);
    if (!table || table->LevelNames().empty()) {
        std::fprintf(stderr, "ScenarioBench: no level table %s\n", kTable);
        return 1;
    }
    // Starting at -1 lets even a level of weight 0 be chosen, so there is a valid index whenever
    // the table has levels. On a tie the earlier level stays, because the comparison is strict.
    int heaviest = 0, heaviestWeight = -1;
    for (int i = 0; i < static_cast<int>(table->LevelNames().size()); ++i) {
        const int weight = PhysicsWeight(table->LoadLevelTemplate(i));
        if (weight > heaviestWeight) {
            heaviest = i;
            heaviestWeight = weight;
        }
    }

    std::random_device device;
    // The random suffix gives each run its own folder, away from real saves and from other runs.
    // It does not come from --seed, so the path changes between runs with the same seed.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brakefin-scenario-" + std::to_string(device()));
    std::filesystem::create_directories(folder);
    Engine::Application::SetPersistentDataPath(folder.string());
    {
        // The save record of an install on the "13_a" table, at the chosen level.
        Engine::KeyValueStore store(folder);
        Norvik::HyperCasual::SaveData record;
        record.testGroupAssigned = true;
        record.testGroupValues = {std::string("LevelTable_") + kTable, "CameraBowMode_0", "LevelNumberMode_0",
                                  "ReticleMode_0"};
        Game::UserData progress;
        progress.SetLevelIndex(heaviest);
        // The progress is stored as JSON text inside the record, which is itself turned into JSON
        // text, so it is encoded twice and a reader has to parse twice.
        record.userData = Engine::Records::ToJson(progress).dump();
        store.SetString(Norvik::HyperCasual::SystemService::saveDataKey, Engine::Records::ToJson(record).dump());
        // The record must be saved before this block ends, because the run below opens a new store
        // on the same folder.
        store.Save();
    }

    {
        // Declared before the app and the world so that it is destroyed after them: the game's
        // system service gets a plain pointer to it and does not own it.
        Engine::KeyValueStore store(folder);
        Engine::App app;
        Engine::AppSettings settings;
        settings.mode = offscreen ? Engine::AppMode::Offscreen : Engine::AppMode::None;
        settings.width = 1080;
        settings.height = 1920;
        settings.pace = false;
        std::string error;
        if (!app.Start(settings, error)) {
            std::fprintf(stderr, "ScenarioBench: %s\n", error.c_str());
            return 1;
        }
        Engine::World world;
        world.headless = !offscreen;
        if (offscreen) world.AddSystem<Engine::Renderer>();
        Engine::PhysicsWorld::LoadProjectSettings();
        auto scene = Engine::Resources::Load<Engine::Template>("Scenes/Game");
        Engine::GameObject* root = scene ? Engine::Instantiate(scene) : nullptr;
        // The scene, its root object and Main are looked up in a chain that passes null along, so
        // one check below covers a failure at each step.
        Game::Main* main = root ? root->GetComponentInChildren<Game::Main>() : nullptr;
        if (!main || !main->systemService) {
            std::fprintf(stderr, "ScenarioBench: the game scene has no Main\n");
            return 1;
        }
        // Has to happen before the run starts, so that the game works with the store holding the
        // prepared record.
        main->systemService->store = &store;

        Brakefin::AutoplayOptions options;
        options.levels = 1;
        options.frameTime = kFrameTime;
        // Ten seconds above the requested time, 40 for the default 30, so that the check in the
        // callback is reached first and decides when to stop.
        options.maxLevelSeconds = seconds + 10.0;
        options.maxFailsInARow = 1000;
        Brakefin::AutoplayRun run(app, world, *main, options);
        // The five lists are filled together, so the same index is the same frame in each of them.
        std::vector<double> frameCosts, botCosts, simulationCosts, logicCosts, renderCosts;
        run.Run(nullptr, [&](const Brakefin::AutoplayRun& r) {
            // The first frames load the scene and the level; they are not the steady state.
            if (r.Frames() > 2) {
                // The costs arrive in seconds and are kept in milliseconds, the unit of the report
                // and the targets.
                frameCosts.push_back(r.LastFrameCost() * 1000.0);
                botCosts.push_back(r.LastBotCost() * 1000.0);
                const Engine::FrameTimings& timings = world.LastFrameTimings();
                simulationCosts.push_back(timings.simulation * 1000.0);
                logicCosts.push_back(timings.logic * 1000.0);
                renderCosts.push_back(timings.render * 1000.0);
            }
            // Returning false ends the run. The limit is on simulated time, not wall time: 30 s at
            // 60 Hz is about 1800 frames however long they take to compute.
            return r.SimulatedSeconds() < seconds;
        });

        const Stats frame = Summarise(frameCosts);
        const Stats bot = Summarise(botCosts);
        // This is a high-water mark for the whole process, so it also covers loading and weighing
        // the levels of the table before the run, not just the play itself.
        const double peak = PeakResidentMegabytes();
        std::printf("ScenarioBench: level %d %s (%d bodies and colliders), %s, %d frames at %.4f s, %.1f s simulated\n",
                    heaviest, table->LevelNameAt(heaviest).c_str(), heaviestWeight, offscreen ? "offscreen" : "headless",
                    run.Frames(), kFrameTime, run.SimulatedSeconds());
        for (const Brakefin::AutoplayLevelResult& result : run.Results())
            std::printf("  %s\n", Brakefin::AutoplayRun::ResultLine(result).c_str());
        std::printf("  frame (physics + game logic%s): mean %.3f ms, p99 %.3f ms, max %.3f ms\n",
                    offscreen ? " + render" : "", frame.mean, frame.p99, frame.max);
        const auto part = [](const char* name, const std::vector<double>& costs) {
            const Stats stats = Summarise(costs);
            std::printf("    %-27s mean %.3f ms, p99 %.3f ms, max %.3f ms\n", name, stats.mean, stats.p99, stats.max);
        };
        // Each part gets its own percentile and maximum, which may come from different frames, so
        // those figures need not add up to the ones of the whole frame.
        part("physics steps:", simulationCosts);
        part("game logic:", logicCosts);
        if (offscreen) part("render submission:", renderCosts);
        std::printf("  bot decision:                  mean %.3f ms, p99 %.3f ms, max %.3f ms\n", bot.mean, bot.p99,
                    bot.max);
        std::printf("  peak resident memory: %.1f MB\n", peak);
        // The targets are judged only for headless runs, and all three must hold. The verdict is
        // printed and does not change the exit code.
        if (!offscreen) {
            const bool met = frame.mean < 4.0 && frame.p99 < 8.0 && peak < 200.0;
            std::printf("  targets (mean < 4 ms, p99 < 8 ms, peak < 200 MB): %s\n", met ? "met" : "NOT met");
        }
    }
    // By now the block above has closed the store and the app, so nothing of theirs still uses the
    // folder. The error code form keeps a failed removal from throwing after the results are out.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
