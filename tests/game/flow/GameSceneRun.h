#pragma once

// The shipped game scene played headless on a 1080 x 1920 screen: a copy of the baked resources
// (so a test can add a level table of its own), a settings store in a temporary folder with the
// A/B groups already drawn, the desktop SDK stand-ins, and the platform's scripted input feeding
// the event system as a finger would.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/platform/App.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/platform/ScriptedInput.h"
#include "engine/resources/Records.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/Level.h"
#include "game/flow/Main.h"
#include "game/ragdoll/RagdollHealth.h"
#include "services/AdService.h"
#include "services/AdjustWrapper.h"
#include "services/SaveData.h"
#include "services/SystemService.h"
#include "services/sdk/AnalyticsBackend.h"
#include "services/sdk/AttributionSdk.h"
#include "services/sdk/DesktopAdSdk.h"

namespace GameSceneTest {

/// The messages logged while it lives.
class LogLines {
public:
    struct Entry {
        std::string message;
        Engine::LogType type;
    };
    LogLines() {
        id = Engine::Log::Subscribe([this](const std::string& m, const std::string&, Engine::LogType t) { entries.push_back({m, t}); });
    }
    ~LogLines() { Engine::Log::Unsubscribe(id); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    int Count(const std::string& containing, std::optional<Engine::LogType> type = std::nullopt) const {
        int n = 0;
        for (const Entry& e : entries)
            if ((!type || e.type == *type) && e.message.find(containing) != std::string::npos) ++n;
        return n;
    }
    std::vector<Entry> entries;

private:
    int id = 0;
};

inline constexpr int kDefaultScreenHeight = 1920;

struct RunOptions {
    std::string levelTable = "13_a";  ///< the assigned "LevelTable" group
    int levelNumberMode = 1;
    int reticleMode = 0;
    int screenHeight = kDefaultScreenHeight;  ///< pixels; the width stays 1080
    std::optional<int> levelIndex = 0;  ///< stored progress; none: nothing stored yet
    std::string userDataJson;           ///< the stored progress record as it is written; set, it replaces levelIndex
    float interstitialInterval = 60.0f;
    /// Files written into the copied resources, by path below the root ("LevelTables/X.json").
    std::map<std::string, std::string> extraResources;
};

/// The game with a table of one level, started at it.
inline RunOptions LevelAlone(const std::string& name) {
    RunOptions options;
    options.levelTable = "one_level";
    options.levelIndex = 0;
    options.extraResources["LevelTables/LevelTable_one_level.json"] =
        R"({"$type": "LevelTable", "levelNames": [")" + name + R"("]})";
    return options;
}

class GameSceneRun {
public:
    static constexpr int width = 1080;
    static constexpr int height = kDefaultScreenHeight;  ///< unless the options ask for another
    static constexpr float frameTime = 1.0f / 60.0f;

    explicit GameSceneRun(const RunOptions& options = {})
        : previousRoot(Engine::Resources::Root()), previousDataPath(Engine::Application::persistentDataPath()) {
        std::random_device device;
        folder = std::filesystem::temp_directory_path() / ("brakefin-game-" + std::to_string(device()));
        const std::filesystem::path resources = folder / "resources";
        std::filesystem::create_directories(folder / "data");
        std::filesystem::copy(BRAKEFIN_RESOURCE_DIR, resources, std::filesystem::copy_options::recursive);
        for (const auto& [path, text] : options.extraResources) {
            std::filesystem::create_directories((resources / path).parent_path());
            std::ofstream(resources / path) << text;
        }
        Engine::Resources::SetRoot(resources);
        Engine::Application::SetPersistentDataPath((folder / "data").string());
        store = std::make_unique<Engine::KeyValueStore>(folder / "data");
        StoreGroups(options);

        Engine::AppSettings settings;
        settings.mode = Engine::AppMode::None;
        settings.width = width;
        settings.height = options.screenHeight;
        settings.pace = false;
        std::string error;
        EXPECT_TRUE(app.Start(settings, error)) << error;
        Engine::Screen::SetSize(width, options.screenHeight);
        app.SetScriptedInput(&script);

        world = std::make_unique<Engine::World>();
        Engine::PhysicsWorld::LoadProjectSettings();
        auto scene = Engine::Resources::Load<Engine::Template>("Scenes/Game");
        EXPECT_NE(scene, nullptr);
        if (!scene) return;
        root = Engine::Instantiate(scene);
        main = root->GetComponentInChildren<Game::Main>();
        hub = root->GetComponentInChildren<Norvik::HyperCasual::SystemService>();
        EXPECT_NE(main, nullptr);
        EXPECT_NE(hub, nullptr);
        if (!main || !hub) return;
        main->interstitialInterval = options.interstitialInterval;
        hub->store = store.get();
        hub->analyticsBackend = std::make_shared<Norvik::Sdk::DesktopAnalyticsBackend>(folder / "data");
        hub->debugBuild = false;  // the shipped build's reporting, whatever this binary's build type
        if (auto* adjust = hub->gameObject()->GetComponent<Norvik::HyperCasual::AdjustWrapper>())
            adjust->sdk = std::make_shared<Norvik::Sdk::DesktopAttributionSdk>(folder / "data");
        Norvik::Sdk::DesktopAdSdkSettings ads;
        ads.initializeDelaySeconds = 0.1f;
        ads.loadDelaySeconds = 0.1f;
        ads.autoCloseSeconds = 0.5f;
        adSdk = std::make_shared<Norvik::Sdk::DesktopAdSdk>(ads);
        if (auto* adService = hub->gameObject()->GetComponent<Norvik::HyperCasual::AdService>()) adService->sdk = adSdk;
    }

    ~GameSceneRun() {
        world.reset();
        app.Shutdown();
        Engine::Resources::SetRoot(previousRoot);
        Engine::Application::SetPersistentDataPath(previousDataPath);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    GameSceneRun(const GameSceneRun&) = delete;
    GameSceneRun& operator=(const GameSceneRun&) = delete;

    void Frame() { app.Frame(*world, frameTime); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    void Play(float seconds) { Frames(static_cast<int>(seconds / frameTime + 0.5f)); }
    /// Plays until `done` holds, at most `seconds`; whether it holds.
    bool PlayUntil(const std::function<bool()>& done, float seconds) {
        for (int i = 0, n = static_cast<int>(seconds / frameTime); i < n && !done(); ++i) Frame();
        return done();
    }
    int NextFrame() const { return world->clock.frameCount + 1; }

    /// A point at the given fractions of the screen. The hub's resolution control shrinks the
    /// render size, and pointer positions are in render pixels.
    static glm::vec2 ScreenPoint(float fx, float fy) {
        return {fx * static_cast<float>(Engine::Screen::width()), fy * static_cast<float>(Engine::Screen::height())};
    }
    /// Press and release at `at` (render pixels), through the platform input and the event system.
    void Tap(glm::vec2 at) {
        const int frame = NextFrame();
        script.Press(frame, at);
        script.Release(frame + 1, at);
        Frames(2);
    }
    /// Press and release on the widget's centre, through the platform input and the event system.
    void Tap(const Engine::Component* widget) {
        Tap(widget->GetComponent<Engine::RectTransform>()->ScreenPosition());
    }

    Game::Level* Level() const { return main->CurrentLevel(); }
    std::string LevelName() const { return Level() ? Level()->gameObject()->name : std::string(); }
    /// Plays until a level of that template name is in play.
    bool PlayUntilLevel(const std::string& name, float seconds) {
        return PlayUntil([&] { return LevelName() == name; }, seconds);
    }
    /// Drops a cannon-bullet-layer body into the player's hit volume.
    void HitPlayer() {
        Engine::Transform* volume = Level()->transform()->Find("Player/HitVolume");
        ASSERT_NE(volume, nullptr);
        Engine::GameObject* shot = Engine::GameObject::Create("Shot", Level()->transform());
        shot->SetLayer(19);
        shot->transform()->SetPosition(volume->position());
        shot->AddComponent<Engine::SphereCollider>()->SetRadius(0.2f);
        shot->AddComponent<Engine::RigidBody>()->SetUseGravity(false);
    }
    void KillEveryEnemy() {
        for (auto* health : Level()->gameObject()->GetComponentsInChildren<PIDRagdoll::RagdollHealth>(true))
            health->Kill("Test");
    }
    /// The progress record as stored (not as held in memory).
    int StoredLevelIndex() const {
        Norvik::HyperCasual::SaveData saved;
        Engine::Json json;
        std::string error;
        if (!Engine::Records::ParseText(store->GetString(Norvik::HyperCasual::SystemService::saveDataKey), json, error))
            return -999;
        Engine::Records::FromJson(json, saved);
        Game::UserData user;
        if (!Engine::Records::ParseText(saved.userData, json, error)) return -999;
        Engine::Records::FromJson(json, user);
        return user.LevelIndex();
    }
    int AnalyticsEventCount(const std::string& name) const {
        int n = 0;
        std::ifstream in(folder / "data" / Norvik::Sdk::DesktopAnalyticsBackend::fileName);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && Engine::Json::parse(line).value("event", "") == name) ++n;
        return n;
    }

    std::filesystem::path previousRoot;
    std::string previousDataPath;
    std::filesystem::path folder;
    std::unique_ptr<Engine::KeyValueStore> store;
    Engine::App app;
    Engine::ScriptedInput script;
    std::unique_ptr<Engine::World> world;
    Engine::GameObject* root = nullptr;
    Game::Main* main = nullptr;
    Norvik::HyperCasual::SystemService* hub = nullptr;
    std::shared_ptr<Norvik::Sdk::DesktopAdSdk> adSdk;

private:
    void StoreGroups(const RunOptions& options) {
        Norvik::HyperCasual::SaveData saved;
        saved.testGroupAssigned = true;
        saved.testGroupValues = {"LevelTable_" + options.levelTable, "CameraBowMode_0",
                                 "LevelNumberMode_" + std::to_string(options.levelNumberMode),
                                 "ReticleMode_" + std::to_string(options.reticleMode)};
        if (options.levelIndex) saved.userData = "{\"levelIndex\":" + std::to_string(*options.levelIndex) + "}";
        if (!options.userDataJson.empty()) saved.userData = options.userDataJson;
        store->SetString(Norvik::HyperCasual::SystemService::saveDataKey, Engine::Records::ToJson(saved).dump());
        store->Save();
    }
};

}  // namespace GameSceneTest
