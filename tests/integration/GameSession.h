#pragma once

// The shipped game as the executable runs it, headless: an App without graphics, a World, the
// game scene placed from its template, the hub on a settings store in a data folder of the test's
// own. A session can start at a chosen level index by storing the save record first, the way a
// previous run would have left it.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/App.h"
#include "engine/platform/Application.h"
#include "engine/resources/Records.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/storage/KeyValueStore.h"
#include "game/flow/Main.h"
#include "game/flow/UserData.h"
#include "services/SaveData.h"
#include "services/SystemService.h"

namespace Integration {

class DataFolder {
public:
    DataFolder() {
        std::random_device device;
        path = std::filesystem::temp_directory_path() / ("brakefin-integration-" + std::to_string(device()));
        std::filesystem::create_directories(path);
    }
    ~DataFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;
    const std::filesystem::path& Path() const { return path; }

    /// Stores a save record as an earlier run would have: the "13_a" table, the plain drag bow
    /// and reticle variants (the hold bow's camera mode `cameraBowMode`), and the progress at
    /// `levelIndex`.
    void StoreProgress(int levelIndex, int cameraBowMode = 0) const {
        Engine::KeyValueStore store(path);
        Norvik::HyperCasual::SaveData record;
        record.testGroupAssigned = true;
        record.testGroupValues = {"LevelTable_13_a", "CameraBowMode_" + std::to_string(cameraBowMode), "LevelNumberMode_0",
                                  "ReticleMode_0"};
        Game::UserData progress;
        progress.SetLevelIndex(levelIndex);
        record.userData = Engine::Records::ToJson(progress).dump();
        store.SetString(Norvik::HyperCasual::SystemService::saveDataKey, Engine::Records::ToJson(record).dump());
        store.Save();
    }

    /// The analytics events written so far, each with its parameters in the order written.
    std::vector<nlohmann::ordered_json> AnalyticsEvents() const {
        std::vector<nlohmann::ordered_json> events;
        std::ifstream file(path / "analytics.jsonl");
        for (std::string line; std::getline(file, line);) {
            if (line.empty()) continue;
            nlohmann::ordered_json entry = nlohmann::ordered_json::parse(line, nullptr, false);
            if (entry.is_object() && entry.contains("event")) events.push_back(std::move(entry));
        }
        return events;
    }

private:
    std::filesystem::path path;
};

/// One run of the game on `folder`. The hub uses a store opened on that folder, so two sessions
/// one after the other on the same folder are a restart.
class GameSession {
public:
    /// `seed` plays the part of the executable's --seed: the same seed, the same run.
    explicit GameSession(const DataFolder& folder, std::uint32_t seed = 1) : store(folder.Path()) {
        Engine::Random::InitState(seed);
        Engine::Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
        Engine::Application::SetPersistentDataPath(folder.Path().string());
        Engine::AppSettings settings;
        settings.mode = Engine::AppMode::None;
        settings.width = 1080;
        settings.height = 1920;
        settings.pace = false;
        std::string error;
        started = app.Start(settings, error);
        world = std::make_unique<Engine::World>();
        world->headless = true;
        Engine::PhysicsWorld::LoadProjectSettings();
        auto scene = Engine::Resources::Load<Engine::Template>("Scenes/Game");
        Engine::GameObject* root = scene ? Engine::Instantiate(scene) : nullptr;
        main = root ? root->GetComponentInChildren<Game::Main>() : nullptr;
        // Before the first frame, when Main starts the hub.
        if (main && main->systemService) {
            main->systemService->store = &store;
            main->systemService->debugBuild = false;  // the shipped build's reporting, whatever this binary's build type
        }
    }
    ~GameSession() {
        world.reset();
        app.Shutdown();
    }
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    bool Ready() const { return started && main; }

    Engine::KeyValueStore store;
    Engine::App app;
    std::unique_ptr<Engine::World> world;
    Game::Main* main = nullptr;

private:
    bool started = false;
};

}  // namespace Integration
