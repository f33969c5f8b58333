#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/DemoScene.h"
#include "app/ServiceHost.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/platform/App.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Application.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/Renderer.h"

namespace {
using Brakefin::CommandLine;

constexpr int kHeadlessDefaultFrames = 120;

Engine::AppMode ModeFor(const CommandLine& options) {
    switch (options.mode) {
        case CommandLine::Mode::Headless: return Engine::AppMode::None;
        case CommandLine::Mode::Offscreen: return Engine::AppMode::Offscreen;
        case CommandLine::Mode::Default: return Engine::App::DefaultMode();
    }
    return Engine::AppMode::None;
}

/// Starts the App in the mode asked for. A default-mode run steps down (window, offscreen,
/// none) when a mode cannot start here; an explicitly requested mode must work.
bool StartApp(Engine::App& app, const CommandLine& options, std::string& error) {
    Engine::AppSettings settings;
    settings.mode = ModeFor(options);
    // Fixed frame times mean a scripted run: go as fast as the machine allows.
    settings.pace = !options.fixedDt.has_value();
    if (settings.mode != Engine::AppMode::Window) settings.width = settings.height = 0;
    while (!app.Start(settings, error)) {
        if (options.mode != CommandLine::Mode::Default || settings.mode == Engine::AppMode::None) return false;
        std::fprintf(stderr, "brakefin: %s mode unavailable (%s); trying the next one\n", Engine::AppModeName(settings.mode),
                     error.c_str());
        settings.mode = settings.mode == Engine::AppMode::Window ? Engine::AppMode::Offscreen : Engine::AppMode::None;
        settings.width = settings.height = 0;
    }
    return true;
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

    std::ofstream logFile;
    if (!options.logFile.empty()) {
        logFile.open(options.logFile, std::ios::out | std::ios::trunc);
        if (!logFile) {
            std::fprintf(stderr, "brakefin: cannot open log file %s\n", options.logFile.c_str());
            return 1;
        }
        Engine::Log::Subscribe([&logFile](const std::string& message, const std::string& stackTrace, Engine::LogType type) {
            static const char* const kinds[] = {"info", "warning", "error", "exception"};
            logFile << kinds[static_cast<int>(type)] << ": " << message << '\n';
            if (type == Engine::LogType::Error || type == Engine::LogType::Exception) logFile << stackTrace;
            logFile.flush();
        });
    }
    Engine::Application::SetVersion(BRAKEFIN_VERSION);
    Engine::Application::SetProductName("Brakefin");
    if (!options.dataDir.empty()) Engine::Application::SetPersistentDataPath(options.dataDir);
    if (options.seed) Engine::Random::InitState(*options.seed);
    if (options.autoplayLevels) {
        std::fprintf(stderr, "brakefin: --autoplay is not available yet (the game's levels are not built)\n");
        return 3;
    }

    Engine::App app;
    if (!StartApp(app, options, error)) {
        std::fprintf(stderr, "brakefin: %s\n", error.c_str());
        return 1;
    }
    const Engine::AppMode mode = app.Mode();
    const bool interactive = mode == Engine::AppMode::Window;
    const int frames = options.frames.value_or(interactive ? 0 : kHeadlessDefaultFrames);
    // Until the game exists an offscreen run always leaves a picture of what it drew.
    std::string screenshotPath = options.screenshotPath;
    if (screenshotPath.empty() && mode == Engine::AppMode::Offscreen)
        screenshotPath = (std::filesystem::path(Engine::Application::persistentDataPath()) / "demo-screenshot.png").string();

    Engine::World world;
    world.headless = mode == Engine::AppMode::None;
    Engine::Renderer* renderer = world.headless ? nullptr : &world.AddSystem<Engine::Renderer>();
    Engine::PhysicsWorld::LoadProjectSettings();
    auto* services = world.CreateObject("Services")->AddComponent<Brakefin::ServiceHost>();
    if (!services->Begin()) {
        std::fprintf(stderr, "brakefin: the service hub could not start (see the log)\n");
        return 1;
    }
    Brakefin::BuildDemoScene(world);

    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    int ran = 0;
    bool screenshotWritten = false;
    while ((frames == 0 || ran < frames) && !app.QuitRequested()) {
        Clock::time_point now = Clock::now();
        float elapsed = options.fixedDt.value_or(std::chrono::duration<float>(now - last).count());
        last = now;
        app.Frame(world, elapsed);
        ++ran;
        if (renderer && !screenshotPath.empty() && ran == frames) {
            if (!Engine::WritePng(renderer->ReadScreen(), screenshotPath, error)) {
                std::fprintf(stderr, "brakefin: %s\n", error.c_str());
                return 1;
            }
            screenshotWritten = true;
        }
    }
    // A window closed before the last frame still leaves the picture asked for.
    if (renderer && !screenshotPath.empty() && !screenshotWritten) {
        if (!Engine::WritePng(renderer->ReadScreen(), screenshotPath, error)) {
            std::fprintf(stderr, "brakefin: %s\n", error.c_str());
            return 1;
        }
        screenshotWritten = true;
    }

    std::printf("brakefin: ran %d frames in %s mode (demo scene; services in %s, level table %s)", ran,
                Engine::AppModeName(mode), Engine::Application::persistentDataPath().c_str(),
                services->Tests().LevelTableName().c_str());
    if (renderer) std::printf(", %d draw calls in the last frame", renderer->DrawCalls());
    if (screenshotWritten) std::printf(", screenshot %s", screenshotPath.c_str());
    std::printf("\n");
    return 0;
}
