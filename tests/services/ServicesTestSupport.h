#pragma once

// Shared helpers of the service tests: a temporary data folder, a log capture, the lines of the
// stand-ins' JSON-lines files, and a fixture that runs the service hub the way the game does (a
// component ticks it every frame of a headless world stepped with a fixed frame time) on a real
// settings store and the desktop SDK stand-ins.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/resources/Fields.h"
#include "engine/storage/KeyValueStore.h"
#include "services/AbTestsBase.h"
#include "services/AdjustWrapper.h"
#include "services/SystemService.h"
#include "services/sdk/AnalyticsBackend.h"
#include "services/sdk/AttributionSdk.h"

namespace ServicesTest {

class TempFolder {
public:
    TempFolder() {
        std::random_device device;
        path = std::filesystem::temp_directory_path() / ("brakefin-services-" + std::to_string(device()));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};

/// The messages logged while it lives, by type.
class LogCapture {
public:
    struct Entry {
        std::string message;
        std::string trace;
        Engine::LogType type;
    };
    LogCapture() {
        id = Engine::Log::Subscribe([this](const std::string& m, const std::string& t, Engine::LogType type) {
            entries.push_back({m, t, type});
        });
    }
    ~LogCapture() { Engine::Log::Unsubscribe(id); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    int Count(Engine::LogType type, const std::string& containing = "") const {
        int n = 0;
        for (const Entry& e : entries)
            if (e.type == type && e.message.find(containing) != std::string::npos) ++n;
        return n;
    }
    std::vector<Entry> entries;

private:
    int id = 0;
};

inline std::vector<Engine::Json> ReadJsonLines(const std::filesystem::path& file) {
    std::vector<Engine::Json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(Engine::Json::parse(line));
    return lines;
}

/// Plays the part of the game driver: ticks the hub once per frame.
class HubDriver final : public Engine::Component {
public:
    Norvik::HyperCasual::SystemService* hub = nullptr;
    void Update() override {
        if (hub) hub->ManualUpdate(0.0f);
    }
};

/// A minimal stand-in for the ad service's one input the hub reads every frame.
class AdPlayingSwitch final : public Engine::Component, public Norvik::HyperCasual::IHubAdService {
public:
    bool playing = false;
    Engine::Routine CoStart(Norvik::HyperCasual::SystemService&, Norvik::HyperCasual::Analytics&,
                            std::shared_ptr<Norvik::AdKeys>) override {
        co_return;
    }
    void ManualUpdate() override {}
    bool Playing() const override { return playing; }
    bool AnyVisible() const override { return false; }
    bool IsInChina() const override { return false; }
};

/// One run of the application: a world, the store of the data folder, the hub and its
/// attribution wrapper on the stand-ins writing into the folder.
class HubRun {
public:
    static constexpr float frameTime = 1.0f / 60.0f;

    explicit HubRun(const std::filesystem::path& folder,
                    Norvik::Sdk::DependencyStatus status = Norvik::Sdk::DependencyStatus::Available)
        : folder(folder), store(std::make_unique<Engine::KeyValueStore>(folder)) {
        world.clock.maximumDeltaTime = 1.0f / 3.0f;
        Engine::GameObject* object = world.CreateObject("SystemService");
        hub = object->AddComponent<Norvik::HyperCasual::SystemService>();
        adjust = object->AddComponent<Norvik::HyperCasual::AdjustWrapper>();
        driver = object->AddComponent<HubDriver>();
        driver->hub = hub;
        hub->adjust = adjust;
        hub->store = store.get();
        hub->analyticsBackend = std::make_shared<Norvik::Sdk::DesktopAnalyticsBackend>(folder, status);
        hub->debugBuild = false;  // the shipped build's reporting, whatever this binary's build type
        attribution = std::make_shared<Norvik::Sdk::DesktopAttributionSdk>(folder);
        adjust->sdk = attribution;
    }

    void Start(const Norvik::HyperCasual::AbTestEntries& entries = {}, std::function<void()> onAssign = {},
               Engine::Ref<Norvik::HyperCasual::ICpiTestKitEventSink> kit = {}) {
        hub->ManualStart(entries, std::move(onAssign), kit);
    }
    void Frames(int count, float seconds = frameTime) {
        for (int i = 0; i < count; ++i) world.Frame(seconds);
    }
    /// Plays `seconds` of frames of `frameTime`.
    void Play(double seconds) { Frames(static_cast<int>(seconds / frameTime + 0.5)); }

    std::vector<Engine::Json> AnalyticsLines() const {
        return ReadJsonLines(folder / Norvik::Sdk::DesktopAnalyticsBackend::fileName);
    }
    std::vector<Engine::Json> Events(const std::string& name) const {
        std::vector<Engine::Json> found;
        for (auto& line : AnalyticsLines())
            if (line.value("event", "") == name) found.push_back(line);
        return found;
    }
    std::vector<Engine::Json> UserProperties() const {
        std::vector<Engine::Json> found;
        for (auto& line : AnalyticsLines())
            if (line.contains("user_property")) found.push_back(line);
        return found;
    }

    std::filesystem::path folder;
    std::unique_ptr<Engine::KeyValueStore> store;
    Engine::World world;
    Norvik::HyperCasual::SystemService* hub = nullptr;
    Norvik::HyperCasual::AdjustWrapper* adjust = nullptr;
    HubDriver* driver = nullptr;
    std::shared_ptr<Norvik::Sdk::DesktopAttributionSdk> attribution;
};

// The game's four tests, as a small test set of our own.
enum class FourTestIndex { LevelTable = 0, CameraBowMode = 1, LevelNumberMode = 2, ReticleMode = 3 };

}  // namespace ServicesTest

ENGINE_ENUM(ServicesTest::FourTestIndex, {ServicesTest::FourTestIndex::LevelTable, "LevelTable"},
            {ServicesTest::FourTestIndex::CameraBowMode, "CameraBowMode"},
            {ServicesTest::FourTestIndex::LevelNumberMode, "LevelNumberMode"},
            {ServicesTest::FourTestIndex::ReticleMode, "ReticleMode"});

namespace ServicesTest {

class FourTests final : public Norvik::HyperCasual::AbTestsBase {
public:
    std::string levelTable, cameraBowMode, levelNumberMode, reticleMode;

    void FetchAssigned(const Norvik::HyperCasual::AbTestValueList& values) override {
        for (const auto& entry : entries) {
            std::string value = values.GetTestGroupStringValue(*entry);
            if (entry->prefix == "LevelTable") levelTable = value;
            if (entry->prefix == "CameraBowMode") cameraBowMode = value;
            if (entry->prefix == "LevelNumberMode") levelNumberMode = value;
            if (entry->prefix == "ReticleMode") reticleMode = value;
        }
    }

protected:
    void OnCreateEntries() override {
        Set<FourTestIndex>("LevelTable", {"13_a", "13_b", "14_a"});
        Set<FourTestIndex>("CameraBowMode", {"0", "1", "2"});
        Set<FourTestIndex>("LevelNumberMode", {"0", "1"});
        Set<FourTestIndex>("ReticleMode", {"0", "1", "2", "3"});
    }
};

}  // namespace ServicesTest
