/*
 * Brings the real game into a chosen state and renders it. A save record is written to a fresh
 * data folder first, then the scene is loaded and simulated, and scripted pointer input optionally
 * draws and releases the bow. The camera is zoomed last, just before rendering. Failures come back
 * as false with a message in the error string.
 */
#include "tools/showcase/GameShots.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/resources/Records.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/storage/KeyValueStore.h"
#include "game/bow/BowLauncher.h"
#include "game/bow/Player.h"
#include "game/flow/Level.h"
#include "game/flow/Main.h"
#include "services/SaveData.h"
#include "services/SystemService.h"
#include "tools/showcase/Stage.h"

namespace Showcase {

namespace {

/// A data folder of its own whose save record assigns the groups and the progress of `view`.
bool PrepareDataFolder(const GameView& view, std::string& error) {
    // A random suffix gives each run its own folder, apart from earlier runs and from a real save.
    std::random_device device;
    const auto folder = std::filesystem::temp_directory_path() / ("brakefin-showcase-" + std::to_string(device()));
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if (failed) {
        error = "cannot create " + folder.string();
        return false;
    }
    Engine::Application::SetPersistentDataPath(folder.string());
    Norvik::HyperCasual::SaveData saved;
    saved.testGroupAssigned = true;
    saved.testGroupValues = {"LevelTable_13_a", "CameraBowMode_" + std::to_string(view.cameraBowMode), "LevelNumberMode_1",
                             "ReticleMode_" + std::to_string(view.reticleMode)};
    // The progress is JSON text stored as a string inside the JSON record, so level 4 becomes
    // {"levelIndex":4} and is escaped when the record is dumped.
    saved.userData = "{\"levelIndex\":" + std::to_string(view.levelIndex) + "}";
    Engine::KeyValueStore store(folder);
    store.SetString(Norvik::HyperCasual::SystemService::saveDataKey, Engine::Records::ToJson(saved).dump());
    store.Save();
    return true;
}

}  // namespace

bool PlayGame(Stage& stage, const GameView& view, std::string& error) {
    constexpr int kDragFrames = 12;
    // Has to come before the scene is instantiated, so that the record is in place when the game
    // starts.
    if (!PrepareDataFolder(view, error)) return false;
    auto scene = Engine::Resources::Load<Engine::Template>("Scenes/Game");
    Engine::GameObject* root = scene ? Engine::Instantiate(scene) : nullptr;
    // A failure at any link of this chain leaves a null pointer, so one check covers them all.
    Game::Main* main = root ? root->GetComponentInChildren<Game::Main>() : nullptr;
    if (!main) {
        error = "the game scene does not load";
        return false;
    }
    stage.Simulate(1.0f);  // the hub starts, the level loads and its input lock ends
    Game::Level* level = main->CurrentLevel();
    Game::Player* player = level ? level->GetPlayer() : nullptr;
    if (!player || !player->bowLauncher) {
        error = "no level with a bow came up";
        return false;
    }
    glm::vec2 heldAt{0.0f};
    if (view.drawn) {
        // Pointer positions are in render pixels, which the resolution control may have shrunk.
        const float width = static_cast<float>(Engine::Screen::width()), height = static_cast<float>(Engine::Screen::height());
        const float shorter = std::min(width, height);
        const glm::vec2 from{0.5f * width, 0.6f * height};
        // Offsets are fractions of the shorter side. On an 800 by 600 screen the drag starts at
        // (400, 360); with aim 0, pull 1 and a pull distance of 0.25 it ends at (400, 210).
        const glm::vec2 to = from + glm::vec2(view.aim, -view.pull * player->bowLauncher->pullNormalizedDistance) * shorter;
        Engine::ScriptedInput& script = stage.Input();
        const int press = stage.NextFrame();
        script.Press(press, from);
        // The whole drag is scripted before any of it is simulated, one move per frame after the
        // press. The twelfth lands exactly on the end point.
        for (int i = 1; i <= kDragFrames; ++i) script.Move(press + i, from + (to - from) * (static_cast<float>(i) / kDragFrames));
        // Runs 32 frames: the drag takes the first part, and the rest hold the pointer still so
        // the draw can settle.
        stage.Simulate(static_cast<float>(kDragFrames + 20) * Stage::frameTime);
        heldAt = to;
    }
    // A negative afterRelease keeps the bow held, while zero already lets go.
    const bool released = view.drawn && view.afterRelease >= 0.0f;
    if (released) {
        // Releases where the drag ended, so the aim does not jump on the last frame.
        stage.Input().Release(stage.NextFrame(), heldAt);
        stage.Simulate(view.afterRelease);
    }
    if (view.zoom != 1.0f) {
        Engine::Camera* camera = Engine::Camera::main();
        if (!camera) {
            error = "the game scene has no main camera to zoom";
            return false;
        }
        // Narrowing the tangent keeps the zoom exact however wide the field is.
        const float halfField = 0.5f * glm::radians(camera->fieldOfView);
        // A zoom of 2 turns a 60 degree field into about 32.2 degrees, not 30, and makes things
        // exactly twice as large on screen.
        camera->fieldOfView = glm::degrees(2.0f * std::atan(std::tan(halfField) / view.zoom));
    }
    stage.Render(3);
    // Only a bow meant to stay drawn is checked. The frames are rendered by then, so a false
    // result can still follow a finished render.
    if (view.drawn && !released && !player->bowLauncher->IsDragging()) {
        error = "the bow did not end up drawn";
        return false;
    }
    return true;
}

}  // namespace Showcase
