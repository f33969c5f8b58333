#include "tools/showcase/Shots.h"

#include <algorithm>
#include <type_traits>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "game/arrows/Arrow.h"
#include "game/bow/BowLauncher.h"
#include "game/bow/Player.h"
#include "game/input/FullScreenInputHandler.h"
#include "game/voxels/DurableObstacleVoxel.h"
#include "game/voxels/VoxelDebris.h"
#include "tools/showcase/GameShots.h"
#include "tools/showcase/Stage.h"

namespace Showcase {

namespace {

constexpr Engine::Color kSky{0.55f, 0.7f, 0.9f, 1.0f};
constexpr Engine::Color kGrass{0.45f, 0.6f, 0.4f, 1.0f};

/// Cracks the first voxels of kind T facing the camera (towards −z), one shot each.
template <class T>
void Crack(Engine::GameObject* root, int count) {
    if (!root) return;
    int shot = 1000;
    for (T* voxel : root->GetComponentsInChildren<T>()) {
        if (count-- <= 0) break;
        Engine::Transform* t = voxel->transform();
        glm::vec3 face = t->position() - t->forward() * (t->lossyScale().z * 0.5f) + t->right() * 0.1f;
        if constexpr (std::is_same_v<T, Game::DurableObstacleVoxel>) {
            voxel->NotifyArrowHitChunk(++shot, face, t->forward());
        } else {
            bool destroyed = false;
            voxel->ApplyArrowDamage(++shot, 1, face, t->forward(), nullptr, destroyed);
        }
    }
}

/// The baked voxel obstacles and the voxel enemy in a row, a few durable voxels cracked so their
/// decals show.
bool VoxelObstacles(Stage& stage, std::string& error) {
    stage.AddGround({0.0f, -0.5f, 0.0f}, {40.0f, 1.0f, 20.0f}, kGrass);
    Engine::GameObject* brick = stage.Place("Templates/Obstacles/BrickWall", {-5.6f, 1.0f, 0.0f});
    Engine::GameObject* chain = stage.Place("Templates/Obstacles/ChainWall", {-2.8f, 1.0f, 0.0f});
    Engine::GameObject* stone = stage.Place("Templates/Obstacles/StoneBlock", {-0.2f, 1.0f, 0.5f});
    Engine::GameObject* crate = stage.Place("Templates/Obstacles/Crate", {2.1f, 0.6f, 0.0f}, 15.0f);
    Engine::GameObject* mirror = stage.Place("Templates/Obstacles/MirrorWall", {4.3f, 1.0f, 0.0f});
    Engine::GameObject* enemy = stage.Place("Templates/Enemies/VoxelEnemy", {6.3f, 0.0f, -0.8f}, 180.0f);
    if (!brick || !chain || !stone || !crate || !mirror || !enemy) {
        error = "a voxel template is missing";
        return false;
    }
    Crack<Game::DurableObstacleVoxel>(stone, 12);
    Crack<Game::DurableObstacleVoxel>(crate, 6);
    Crack<Game::VoxelDebris>(mirror, 6);

    stage.AddCamera({0.3f, 2.4f, -8.6f}, {0.3f, 0.9f, 0.0f}, kSky);
    stage.AddSun({45.0f, 30.0f, 0.0f});
    stage.Render(3);
    return true;
}

/// The three humanoid enemies in a row, after their controllers have held them up on their own
/// for a while.
bool Enemies(Stage& stage, std::string& error) {
    constexpr float kSettleSeconds = 2.0f;
    stage.AddGround({0.0f, -0.5f, 0.0f}, {30.0f, 1.0f, 20.0f}, kGrass);
    const char* const paths[] = {"Templates/Enemies/StandingEnemy", "Templates/Enemies/WalkingEnemy",
                                 "Templates/Enemies/HeavyEnemy"};
    float x = -1.7f;
    for (const char* path : paths) {
        Engine::GameObject* enemy = stage.Place(path, {x, 0.0f, 0.0f}, 180.0f);
        if (!enemy) {
            error = std::string("no enemy template at ") + path;
            return false;
        }
        x += 1.7f;
    }
    stage.AddCamera({0.0f, 1.5f, -5.2f}, {0.0f, 0.85f, 0.0f}, kSky);
    stage.AddSun({45.0f, 30.0f, 0.0f});
    stage.Simulate(kSettleSeconds);
    stage.Render(3);
    return true;
}

/// Hands the input handler's main pointer to the player every physics step and ticks the player
/// every frame, as the level and the game driver do.
class PlayerDriver final : public Engine::Component {
public:
    Engine::Ref<Game::Player> player;
    Engine::Ref<Game::FullScreenInputHandler> input;

    void FixedUpdate() override {
        if (!player || !input) return;
        const auto& pointer = input->MainPointer();
        player->ManualFixedUpdate(Engine::Time::fixedDeltaTime(), pointer.Down(), pointer.NormalizedScreenPosition());
    }
    void Update() override {
        if (player) player->ManualUpdate(Engine::Time::deltaTime());
    }
};

/// The shipped bow, drawn by a scripted finger through the event system: pressed, dragged down
/// most of the way and a little sideways, and held while the frame is taken. An enemy waits
/// down range.
bool BowDrawn(Stage& stage, std::string& error) {
    constexpr float kPull = 0.8f;   // of a full draw
    constexpr float kAim = -0.1f;   // sideways drag, normalised units (turns the bow right)
    constexpr int kDragFrames = 12;
    stage.AddGround({0.0f, -0.25f, 10.0f}, {40.0f, 0.5f, 40.0f}, kGrass);
    Engine::GameObject* level = stage.World().CreateObject("Level");
    Engine::GameObject* playerObject = stage.Place("Templates/Player/Player", {0.0f, 1.3f, 0.0f}, 0.0f, level->transform());
    Engine::GameObject* enemy = stage.Place("Templates/Enemies/StandingEnemy", {0.6f, 0.0f, 7.0f}, 180.0f);
    auto* player = playerObject ? playerObject->GetComponent<Game::Player>() : nullptr;
    if (!player || !player->bowLauncher || !enemy) {
        error = "the player (with its bow) or the enemy template is missing";
        return false;
    }
    auto* input = stage.World().CreateObject("Input")->AddComponent<Game::FullScreenInputHandler>();
    auto* driver = stage.World().CreateObject("Driver")->AddComponent<PlayerDriver>();
    driver->player = player;
    driver->input = input;
    player->ManualStart(level->transform());

    stage.AddCamera({0.95f, 1.95f, -1.15f}, {0.05f, 1.25f, 0.35f}, kSky);
    stage.AddSun({40.0f, -35.0f, 0.0f});
    stage.Simulate(0.5f);

    const float shorter = static_cast<float>(std::min(Engine::Screen::width(), Engine::Screen::height()));
    const glm::vec2 from{0.5f * static_cast<float>(Engine::Screen::width()), 0.6f * static_cast<float>(Engine::Screen::height())};
    const Engine::Ref<Game::BowLauncher> bow = player->bowLauncher;
    const glm::vec2 to = from + glm::vec2(kAim, -kPull * bow->pullNormalizedDistance) * shorter;
    Engine::ScriptedInput& script = stage.Input();
    const int press = stage.NextFrame();
    script.Press(press, from);
    for (int i = 1; i <= kDragFrames; ++i) script.Move(press + i, from + (to - from) * (static_cast<float>(i) / kDragFrames));
    stage.Simulate(static_cast<float>(kDragFrames + 6) * Stage::frameTime);
    stage.Render(3);

    if (!bow || !bow->IsDragging() || bow->CurrentPull() < kPull - 0.01f || !bow->NockedArrow()) {
        error = "the bow did not end up drawn with an arrow nocked";
        return false;
    }
    return true;
}

/// The first level as a fresh install plays it, the bow fully drawn and turned a little.
bool DrawnBowGuide(Stage& stage, std::string& error) { return PlayGame(stage, GameView{}, error); }

}  // namespace

bool Arrange(Stage& stage, const Arrangement& arrangement, std::string& error) {
    stage.AddGround({0.0f, -0.5f, 0.0f}, {40.0f, 1.0f, 40.0f}, kGrass);
    for (const Arrangement::Placement& placement : arrangement.placements) {
        if (!stage.Place(placement.path, placement.position, placement.yaw)) {
            error = "no template at " + placement.path;
            return false;
        }
    }
    stage.AddCamera(arrangement.camera, arrangement.lookAt, kSky);
    stage.AddSun({45.0f, 30.0f, 0.0f});
    stage.Simulate(arrangement.settleSeconds);
    stage.Render(3);
    return true;
}

const std::vector<Shot>& Shots() {
    static const std::vector<Shot> shots{
        {"voxels", "the voxel obstacles and the voxel enemy, a few voxels cracked", 1280, 720, 3, VoxelObstacles},
        {"enemies", "the standing, walking and heavy enemies after two seconds on their own feet", 960, 540, 3, Enemies},
        {"bow-drawn", "the bow drawn by a scripted finger, an arrow nocked", 960, 540, 3, BowDrawn},
        {"drawn-bow-guide", "Level 1 in the game, the bow drawn: the aim guide and the reticle", 720, 1280, 3, DrawnBowGuide},
    };
    return shots;
}

const Shot* FindShot(const std::string& name) {
    const auto& shots = Shots();
    auto it = std::find_if(shots.begin(), shots.end(), [&](const Shot& s) { return name == s.name; });
    return it == shots.end() ? nullptr : &*it;
}

}  // namespace Showcase
