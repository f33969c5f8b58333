#pragma once

#include <array>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace PIDRagdoll {
class RagdollLevelManager;
}

namespace Game {

class CannonLauncher;
class Main;
class Player;
class VerticalMovingGround;

/// The root of one level template. At start it finds the level's player, enemy manager, cannons
/// and moving grounds and applies the level's switches to them and to the reticles and aiming
/// camera that `Main` owns; then it forwards `Main`'s ticks in a fixed order and owns the
/// outcome (`End` with `Cleared` or `Failed`), which `Main` polls.
class Level final : public Engine::Component {
public:
    /// Eye renderers whose shadows `disableEyeShadows` turns off.
    static constexpr std::array<std::string_view, 4> EyeRendererNames{"WhiteEyeR", "WhiteEyeL", "EyelidR", "EyelidL"};

    // Settings
    bool useAimCamera = false;               ///< aim through the camera-aim controller, reticle at the centre
    bool useSpinGuard = true;                ///< ragdoll spin guard; false: debris is destroyed, not ghosted
    bool useDiscreteEnemyCollision = false;  ///< continuous-dynamic bodies of the level become discrete
    bool disableEyeShadows = false;          ///< the enemies' eyes cast no shadows
    float inputLockDuration = 0.3f;          ///< seconds after the start with the pointer held released
    bool showAimGuide = true;                ///< the drawn bow shows the arc of its shot; off for a challenge

    void Describe(Engine::Fields& f) override;

    void ManualStart(Main* main);
    void ManualFixedUpdate(float deltaTime, bool pointerDown, const glm::vec2& pointer);
    void ManualUpdate(float deltaTime);

    /// Ends a level that has not ended as failed (the player was hit, or a reload was asked for).
    void OnFail();
    /// Sets `End` and `Cleared` even on a failed level. For controls; the game never calls it.
    void ForceClear();

    bool End() const { return end; }
    bool Cleared() const { return cleared; }
    bool Failed() const { return failed; }
    Game::Player* GetPlayer() const { return player.get(); }
    PIDRagdoll::RagdollLevelManager* RagdollLevelManager() const { return ragdollLevelManager.get(); }

private:
    void ApplyReticleAndCamera();
    void ApplyEnemySwitches();
    void CheckClear();

    float inputLockTimer = 0.0f;
    bool end = false;
    bool cleared = false;
    bool failed = false;
    Engine::Ref<Game::Player> player;
    Engine::Ref<PIDRagdoll::RagdollLevelManager> ragdollLevelManager;
    std::vector<Engine::Ref<CannonLauncher>> cannonLaunchers;
    std::vector<Engine::Ref<VerticalMovingGround>> movingGrounds;
    Engine::Ref<Main> main;
};

}  // namespace Game
