#pragma once

// The bow scenario: the shipped player's bow, one standing enemy (the gunner), a wall of wooden
// planks (durable voxels) between them, and the gunner's cannon firing at the bow, all in the
// level template Scenarios/BowScenario. A scripted finger plays it through the platform input
// and the event system (press, drag down and sideways, release), the way a player would; nothing
// calls into the bow. It runs headless at a fixed frame time until the enemy is dead, the level
// fails, or the shots or the time run out. The BowScenario executable prints it; the game tests
// check it. The bow sits high enough that a charged arrow, dropping on its way, meets the
// gunner's head.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/App.h"
#include "engine/platform/Pointer.h"
#include "engine/platform/Screen.h"
#include "engine/platform/ScriptedInput.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/arrows/Arrow.h"
#include "game/bow/BowLauncher.h"
#include "game/bow/Player.h"
#include "game/flow/Level.h"
#include "game/hazards/CannonBullet.h"
#include "game/hazards/CannonLauncher.h"
#include "game/input/FullScreenInputHandler.h"
#include "game/ragdoll/BodyPartHp.h"
#include "game/ragdoll/RagdollHealth.h"
#include "game/voxels/DurableObstacleVoxel.h"
#include "game/voxels/ObstacleVoxel.h"

namespace BowScenario {

inline constexpr const char* levelPath = "Scenarios/BowScenario";

struct Limits {
    int maxShots = 20;         ///< gestures the finger makes at most
    float maxSeconds = 20.0f;  ///< simulated seconds before the run gives up
};

/// What happened in one run.
struct Outcome {
    int shots = 0;              ///< arrows that left the bow
    int hitPointsTaken = 0;     ///< the enemy's body parts' lost hit points, summed
    int partsDisconnected = 0;  ///< of `partCount`
    int partCount = 0;
    int voxelsBroken = 0;       ///< of `voxelCount` in the wall
    int voxelCount = 0;
    int bulletsFired = 0;       ///< cannon bullets that appeared
    bool cannonExploded = false;
    bool enemyDead = false;
    std::string deathReason;    ///< as the enemy's health announced it
    float deathTime = -1.0f;    ///< simulated seconds at the death; negative while alive
    bool levelCleared = false;
    bool levelFailed = false;   ///< a bullet reached the player
    float simulatedSeconds = 0.0f;

    bool Succeeded() const { return enemyDead && !levelFailed; }
};

/// Ticks the level from the input handler's main pointer, as the game driver does: the pointer
/// every physics step, the level every frame.
class LevelDriver final : public Engine::Component {
public:
    Engine::Ref<Game::Level> level;
    Engine::Ref<Game::FullScreenInputHandler> input;

    void FixedUpdate() override {
        if (!level || !input) return;
        const auto& pointer = input->MainPointer();
        level->ManualFixedUpdate(Engine::Time::fixedDeltaTime(), pointer.Down(), pointer.NormalizedScreenPosition());
    }
    void Update() override {
        if (level) level->ManualUpdate(Engine::Time::deltaTime());
    }
};

class Scenario {
public:
    static constexpr int width = 1080;
    static constexpr int height = 1920;
    static constexpr float frameTime = 1.0f / 60.0f;

    Scenario() {
        Engine::PointerInput& pointers = Engine::PointerInput::Current();
        const std::vector<Engine::PointerState> held = pointers.Pointers();
        for (const Engine::PointerState& p : held) pointers.Release(p.id, p.position);
        pointers.BeginFrame();

        Engine::AppSettings settings;
        settings.mode = Engine::AppMode::None;
        settings.width = width;
        settings.height = height;
        settings.pace = false;
        if (!app.Start(settings, error)) return;
        Engine::Screen::SetSize(width, height);
        app.SetScriptedInput(&script);

        logSubscription = Engine::Log::Subscribe([this](const std::string& message, const std::string&, Engine::LogType) {
            NoteDeathMessage(message);
        });
        world = std::make_unique<Engine::World>();
        Engine::PhysicsWorld::LoadProjectSettings();
        Build();
    }
    ~Scenario() {
        Engine::Log::Unsubscribe(logSubscription);
        app.SetScriptedInput(nullptr);
        world.reset();
        app.Shutdown();
    }
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    /// Empty when the scene was built; else why not.
    const std::string& Error() const { return error; }

    /// Plays to the end; event lines go to `out` when it is not null.
    Outcome Play(const Limits& limits, std::FILE* out = nullptr) {
        if (!error.empty()) return outcome;
        this->out = out;
        int gestures = 0;
        float lastGestureEnd = 0.0f;
        while (outcome.simulatedSeconds < limits.maxSeconds) {
            if (!bow || level->End()) break;
            // After the last gesture, leave its arrow time to land.
            if (gestures >= limits.maxShots && outcome.simulatedSeconds > lastGestureEnd + 2.0f) break;
            if (gestures < limits.maxShots && script.LastFrame() < NextFrame() && outcome.simulatedSeconds >= firstShotAt &&
                outcome.simulatedSeconds >= lastGestureEnd + shotSpacing) {
                ScheduleShot();
                ++gestures;
                lastGestureEnd = outcome.simulatedSeconds + static_cast<float>(gestureFrames) * frameTime;
            }
            app.Frame(*world, frameTime);
            outcome.simulatedSeconds += frameTime;
            Observe();
        }
        outcome.levelCleared = level && level->Cleared();
        outcome.levelFailed = level && level->Failed();
        return outcome;
    }

private:
    /// The finger waits out the level's input lock, and spaces its shots so that each arrow is
    /// off before the next press.
    static constexpr float firstShotAt = 0.5f;
    static constexpr float shotSpacing = 0.15f;
    static constexpr int dragFrames = 4;
    static constexpr int gestureFrames = 8;  ///< press to release
    /// Dragged past a full draw, so the pull clamps at 1 and the shot is charged.
    static constexpr float overPull = 1.1f;

    void Build() {
        auto levelTemplate = Engine::Resources::Load<Engine::Template>(levelPath);
        if (!levelTemplate) {
            error = std::string("no level template at ") + levelPath;
            return;
        }
        Engine::GameObject* root = Engine::Instantiate(levelTemplate);
        level = root ? root->GetComponent<Game::Level>() : nullptr;
        if (!level) {
            error = std::string(levelPath) + " has no Level at its root";
            return;
        }
        auto* input = world->CreateObject("InputHandler")->AddComponent<Game::FullScreenInputHandler>();
        auto* driver = world->CreateObject("LevelDriver")->AddComponent<LevelDriver>();
        driver->level = level;
        driver->input = input;
        level->ManualStart(nullptr);

        Game::Player* player = level->GetPlayer();
        if (player) bow = player->bowLauncher;
        health = root->GetComponentInChildren<PIDRagdoll::RagdollHealth>();
        cannon = root->GetComponentInChildren<Game::CannonLauncher>();
        if (!bow || !health || !cannon) {
            error = "the scenario level lacks its bow, enemy or cannon";
            return;
        }
        lastNocked = bow->NockedArrow();
        for (Game::BodyPartHp* part : health->gameObject()->GetComponentsInChildren<Game::BodyPartHp>()) {
            parts.push_back({part, part->CurrentHp(), true});
            if (part->gameObject()->name == "Head") head = part->transform();
        }
        outcome.partCount = static_cast<int>(parts.size());
        for (auto* voxel : root->GetComponentsInChildren<Game::ObstacleVoxel>()) voxels.emplace_back(voxel->gameObject());
        for (auto* voxel : root->GetComponentsInChildren<Game::DurableObstacleVoxel>()) voxels.emplace_back(voxel->gameObject());
        outcome.voxelCount = static_cast<int>(voxels.size());
    }

    int NextFrame() const { return world->clock.frameCount + 1; }

    glm::vec2 DragOrigin() const { return {0.5f * width, 0.6f * height}; }

    /// One shot: press, drag down past a full draw and sideways to turn the bow towards the
    /// enemy's head, release. The bow keeps the angle a drag leaves, so the finger remembers it.
    void ScheduleShot() {
        const glm::vec3 from = level->GetPlayer()->transform()->position();
        const glm::vec3 target = head ? head->position() : health->transform()->position();
        const float yaw = glm::degrees(std::atan2(target.x - from.x, target.z - from.z));
        const float wanted = std::clamp(yaw, -bow->maxAimAngle, bow->maxAimAngle);
        const float shorter = static_cast<float>(std::min(width, height));
        glm::vec2 drag{0.0f, -overPull * bow->pullNormalizedDistance};
        if (bow->maxAimAngle > 0.0f) drag.x = (aimAngle - wanted) / bow->maxAimAngle * bow->aimNormalizedDistance;
        aimAngle = wanted;

        const int frame = NextFrame();
        const glm::vec2 start = DragOrigin();
        const glm::vec2 end = start + drag * shorter;
        script.Press(frame, start);
        for (int i = 1; i <= dragFrames; ++i) script.Move(frame + i, start + (end - start) * (static_cast<float>(i) / dragFrames));
        script.Release(frame + gestureFrames, end);
        Print("%6.2fs  press, drag to aim %+.1f deg at the head, release\n", outcome.simulatedSeconds, wanted);
    }

    void Observe() {
        const float t = outcome.simulatedSeconds;
        if (Game::Arrow* nocked = bow->NockedArrow(); nocked != lastNocked.get()) {
            if (lastNocked || nocked) {
                ++outcome.shots;
                Print("%6.2fs  shot %d leaves the bow\n", t, outcome.shots);
            }
            lastNocked = nocked;
        }
        for (Part& part : parts) {
            if (!part.hp) continue;
            const int lost = part.startHp - part.hp->CurrentHp();
            if (lost > part.reportedLoss) {
                Print("%6.2fs  hit: %s loses %d hit point(s), %d left\n", t, part.hp->gameObject()->name.c_str(),
                      lost - part.reportedLoss, part.hp->CurrentHp());
                outcome.hitPointsTaken += lost - part.reportedLoss;
                part.reportedLoss = lost;
            }
            if (part.attached && !part.hp->IsAlive()) {
                part.attached = false;
                ++outcome.partsDisconnected;
                Print("%6.2fs  %s comes loose\n", t, part.hp->gameObject()->name.c_str());
            }
        }
        int broken = 0;
        for (const auto& voxel : voxels) broken += voxel && voxel->activeInHierarchy() ? 0 : 1;
        if (broken > outcome.voxelsBroken) {
            Print("%6.2fs  %d voxel(s) of the wall broken (%d of %d)\n", t, broken - outcome.voxelsBroken, broken, outcome.voxelCount);
            outcome.voxelsBroken = broken;
        }
        for (auto* bullet : level->gameObject()->GetComponentsInChildren<Game::CannonBullet>()) {
            if (bulletsSeen.insert(bullet->gameObject()->GetInstanceID()).second) {
                ++outcome.bulletsFired;
                Print("%6.2fs  the cannon fires bullet %d\n", t, outcome.bulletsFired);
            }
        }
        if (!outcome.cannonExploded && (!cannon || cannon->Exploded())) {
            outcome.cannonExploded = true;
            Print("%6.2fs  the cannon explodes\n", t);
        }
        if (!outcome.enemyDead && (!health || !health->IsAlive())) {
            outcome.enemyDead = true;
            outcome.deathTime = t;
            Print("%6.2fs  the enemy dies (%s)\n", t, outcome.deathReason.c_str());
        }
        if (level->Failed() && !outcome.levelFailed) {
            outcome.levelFailed = true;
            Print("%6.2fs  a bullet reaches the player: the level fails\n", t);
        }
    }

    /// The health announces "... died (reason)" in the log.
    void NoteDeathMessage(const std::string& message) {
        if (message.rfind("[RagdollHealth] ", 0) != 0) return;
        const auto open = message.rfind(" died (");
        if (open == std::string::npos || message.back() != ')') return;
        outcome.deathReason = message.substr(open + 7, message.size() - open - 8);
    }

    template <class... Args>
    void Print(const char* format, Args... args) {
        if (out) std::fprintf(out, format, args...);
    }

    struct Part {
        Engine::Ref<Game::BodyPartHp> hp;
        int startHp = 0;
        bool attached = true;
        int reportedLoss = 0;
    };

    Engine::App app;
    Engine::ScriptedInput script;
    std::unique_ptr<Engine::World> world;
    std::string error;
    int logSubscription = 0;
    std::FILE* out = nullptr;

    Engine::Ref<Game::Level> level;
    Engine::Ref<Game::BowLauncher> bow;
    Engine::Ref<PIDRagdoll::RagdollHealth> health;
    Engine::Ref<Game::CannonLauncher> cannon;
    Engine::Ref<Engine::Transform> head;
    Engine::Ref<Game::Arrow> lastNocked;
    std::vector<Part> parts;
    std::vector<Engine::Ref<Engine::GameObject>> voxels;
    std::set<int> bulletsSeen;
    float aimAngle = 0.0f;
    Outcome outcome;
};

}  // namespace BowScenario
