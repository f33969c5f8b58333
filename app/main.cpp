/*
 * Runs the game as a command-line program: it parses the options, starts the engine, places the
 * game scene in a world, steps it frame by frame and prints a summary. Control ends in one of two
 * loops, a bot-played one when autoplay levels are given and a plain one otherwise, each with a
 * callback that steps and a callback that finishes and yields the exit status. The App mode
 * actually reached decides whether a renderer exists, and with it whether a screenshot and draw
 * call figures are possible. Bad options exit with 2, setup failures with 1.
 */
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/platform/App.h"
#include "engine/platform/FrameLoop.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Application.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/flow/Main.h"

namespace {
using Brakefin::CommandLine;

// Applies to offscreen runs too: any run without a window stops after this many frames unless a
// count is given.
constexpr int kHeadlessDefaultFrames = 120;
constexpr const char* kGameScene = "Scenes/Game";

Engine::AppMode ModeFor(const CommandLine& options) {
    switch (options.mode) {
        case CommandLine::Mode::Headless: return Engine::AppMode::None;
        case CommandLine::Mode::Offscreen: return Engine::AppMode::Offscreen;
        case CommandLine::Mode::Default: return Engine::App::DefaultMode();
    }
    // Reached only for a value the switch does not name.
    return Engine::AppMode::None;
}

/// Starts the App in the mode asked for. A default-mode run steps down (window, offscreen,
/// none) when a mode cannot start here; an explicitly requested mode must work.
bool StartApp(Engine::App& app, const CommandLine& options, std::string& error) {
    Engine::AppSettings settings;
    settings.mode = ModeFor(options);
    // Fixed frame times mean a scripted run, and a headless run shows nothing: either goes as
    // fast as the machine allows.
    auto pace = [&] { return !options.fixedDt.has_value() && settings.mode != Engine::AppMode::None; };
    settings.pace = pace();
    if (settings.mode != Engine::AppMode::Window) settings.width = settings.height = 0;
    // Each failure lowers the mode one step, so a default run that begins with a window makes at
    // most three tries. `error` then holds the reason of the last one.
    while (!app.Start(settings, error)) {
        if (options.mode != CommandLine::Mode::Default || settings.mode == Engine::AppMode::None) return false;
        std::fprintf(stderr, "brakefin: %s mode unavailable (%s); trying the next one\n", Engine::AppModeName(settings.mode),
                     error.c_str());
        settings.mode = settings.mode == Engine::AppMode::Window ? Engine::AppMode::Offscreen : Engine::AppMode::None;
        settings.width = settings.height = 0;
        // The lambda reads `settings.mode` by reference, so it must be called again after the step
        // down: falling to None turns pacing off.
        settings.pace = pace();
    }
    return true;
}

bool WriteScreenshot(Engine::Renderer& renderer, const std::string& path) {
    std::string error;
    if (Engine::WritePng(renderer.ReadScreen(), path, error)) return true;
    std::fprintf(stderr, "brakefin: %s\n", error.c_str());
    return false;
}
/// The run's draw calls per frame against the phone budget, and its worst frame for other GL work.
void PrintRenderRun(const Engine::Renderer& renderer) {
    constexpr int kDrawCallBudget = 20;
    const Engine::RenderRunStats& run = renderer.RunStats();
    // Without frames the percentage below would divide by zero. With them, 3 frames over budget
    // out of 120 print as 2.5 %.
    if (run.frames == 0) return;
    std::printf("brakefin: draw calls per frame: max %d, median %d, over %d in %.1f %% of %d frames\n", run.maxDrawCalls,
                run.MedianDrawCalls(), kDrawCallBudget,
                100.0 * run.FramesOverDrawCalls(kDrawCallBudget) / static_cast<double>(run.frames), run.frames);
    std::printf("brakefin: after the first frame at most %d mesh uploads and %d attribute pointer calls in a frame, "
                "over %d frames\n",
                run.maxMeshUploads, run.maxAttributePointers, run.frames);
}
}  // namespace

int main(int argc, char** argv) {
    CommandLine options;
    std::string error;
    if (!CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "brakefin: %s\n%s", error.c_str(), CommandLine::Usage().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(CommandLine::Usage().c_str(), stdout);
        return 0;
    }

    // Declared before `app` and `world`, so it is destroyed after them and the log callback's
    // reference stays valid while they shut down.
    std::ofstream logFile;
    if (!options.logFile.empty()) {
        logFile.open(options.logFile, std::ios::out | std::ios::trunc);
        if (!logFile) {
            std::fprintf(stderr, "brakefin: cannot open log file %s\n", options.logFile.c_str());
            return 1;
        }
        Engine::Log::Subscribe([&logFile](const std::string& message, const std::string& stackTrace, Engine::LogType type) {
            // Indexed by the numeric value of `LogType`, so the order here has to follow the
            // enumerators.
            static const char* const kinds[] = {"info", "warning", "error", "exception"};
            logFile << kinds[static_cast<int>(type)] << ": " << message << '\n';
            if (type == Engine::LogType::Error || type == Engine::LogType::Exception) logFile << stackTrace;
            // Flushing per message keeps the lines already logged if the process ends abruptly.
            logFile.flush();
        });
    }
    Engine::Application::SetVersion(BRAKEFIN_VERSION);
    Engine::Application::SetProductName("Brakefin");
    if (!options.dataDir.empty()) Engine::Application::SetPersistentDataPath(options.dataDir);
    const std::uint32_t seed = Engine::Random::InitStateForRun(options.seed);
    // Logged after the subscription above, so the log file can record the seed as well.
    Engine::Log::Info("random seed " + std::to_string(seed) + " (--seed " + std::to_string(seed) + " repeats this run)");

    Engine::App app;
    if (!StartApp(app, options, error)) {
        std::fprintf(stderr, "brakefin: %s\n", error.c_str());
        return 1;
    }
    // The mode that really started, which after a step down differs from the one first tried;
    // everything below goes by it.
    const Engine::AppMode mode = app.Mode();
    const bool interactive = mode == Engine::AppMode::Window;
    // 0 means no limit: a window runs until quit, other modes stop after 120 frames by default.
    const int frames = options.frames.value_or(interactive ? 0 : kHeadlessDefaultFrames);
    const std::string screenshotPath = options.screenshotPath;
    // A headless run is unpaced, so real time between its frames says nothing of the game's time.
    std::optional<float> frameTime = options.fixedDt;
    if (!frameTime && mode == Engine::AppMode::None) frameTime = CommandLine::headlessFrameTime;

    Engine::World world;
    world.headless = mode == Engine::AppMode::None;
    // Null in a headless run; later uses test this pointer rather than the mode.
    Engine::Renderer* renderer = world.headless ? nullptr : &world.AddSystem<Engine::Renderer>();
    // Checked before the scene loads, so an impossible screenshot fails at once and not after the
    // whole run.
    if (!renderer && !screenshotPath.empty()) {
        std::fprintf(stderr, "brakefin: --screenshot needs rendering, and no window or offscreen context could be made here\n");
        return 1;
    }
    Engine::PhysicsWorld::LoadProjectSettings();
    auto scene = Engine::Resources::Load<Engine::Template>(kGameScene);
    // A null from any step passes on to the next, so the single test of `game` covers a failed
    // load, a failed placement and a missing Main.
    Engine::GameObject* sceneRoot = scene ? Engine::Instantiate(scene) : nullptr;
    Game::Main* game = sceneRoot ? sceneRoot->GetComponentInChildren<Game::Main>() : nullptr;
    if (!game) {
        std::fprintf(stderr, "brakefin: the scene %s could not be placed or has no Main (see the log)\n", kGameScene);
        return 1;
    }
    // Set before the first frame runs.
    game->startLevelNumber = options.level;
    if (options.autoplayLevels) {
        Brakefin::AutoplayOptions autoplay;
        autoplay.levels = *options.autoplayLevels;
        // The bot's runs are reproducible: fixed frame times unless asked otherwise.
        autoplay.frameTime = frameTime.value_or(1.0f / 60.0f);
        // Takes the option itself and not `frames`, so the 120 frame default does not cut a bot's
        // run short.
        autoplay.maxFrames = options.frames.value_or(0);
        Brakefin::AutoplayRun run(app, world, *game, autoplay);
        run.Begin();
        return Engine::RunFrameLoop(
            [&] { return run.Step(stdout); },
            [&] {
                run.End();
                if (renderer) PrintRenderRun(*renderer);
                const int status = Brakefin::AutoplayStatus(run);
                // A failed screenshot replaces the bot's own status with 1.
                if (renderer && !screenshotPath.empty() && !WriteScreenshot(*renderer, screenshotPath)) return 1;
                return status;
            });
    }

    using Clock = std::chrono::steady_clock;
    // Taken after loading, so the first measured frame does not include the time spent placing the
    // scene.
    Clock::time_point last = Clock::now();
    int ran = 0;
    bool loadFailed = false;
    // Returns false to end the loop. It and `finish` capture main's locals by reference, so
    // neither may be called once main has returned.
    auto frame = [&] {
        // Tested before the frame runs: with a limit of 120, the call that finds `ran` at 120
        // stops, and exactly 120 frames have run.
        if ((frames != 0 && ran >= frames) || app.QuitRequested()) return false;
        Clock::time_point now = Clock::now();
        float elapsed = frameTime.value_or(std::chrono::duration<float>(now - last).count());
        last = now;
        app.Frame(world, elapsed);
        ++ran;
        // Looked at after every frame, so a load error ends the run on the frame it shows up in.
        if (game->LevelLoadError().empty()) return true;
        std::fprintf(stderr, "brakefin: the level could not be loaded: %s\n", game->LevelLoadError().c_str());
        loadFailed = true;
        return false;
    };
    auto finish = [&] {
        // A failed load skips the screenshot and the summary.
        if (loadFailed) return 1;
        // The last frame run, also when a window was closed before the last frame asked for.
        const bool screenshotWritten = renderer && !screenshotPath.empty();
        // Written ahead of the summary, so the summary names a screenshot only when the file was
        // really written; a failure returns 1 without printing it.
        if (screenshotWritten && !WriteScreenshot(*renderer, screenshotPath)) return 1;

        const Game::AbTests* tests = game->GetAbTests();
        std::printf("brakefin: ran %d frames (%.3f s simulated) in %s mode (data in %s, level table %s, level index %d)", ran,
                    world.clock.time, Engine::AppModeName(mode), Engine::Application::persistentDataPath().c_str(),
                    tests ? tests->LevelTableName().c_str() : "none", game->GetUserData().LevelIndex());
        if (renderer) std::printf(", %d draw calls in the last frame", renderer->DrawCalls());
        if (screenshotWritten) std::printf(", screenshot %s", screenshotPath.c_str());
        std::printf("\n");
        if (renderer) PrintRenderRun(*renderer);
        return 0;
    };
    return Engine::RunFrameLoop(frame, finish);
}
