#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/PointerEvents.h"
#include "game/flow/AbTests.h"
#include "game/flow/ReloadButton.h"
#include "game/flow/UserData.h"

namespace Norvik::HyperCasual {
class CpiTestKit;
class LevelComplete;
class SystemService;
}  // namespace Norvik::HyperCasual

namespace Game {

class AimReticle;
class CameraAimController;
class FullScreenInputHandler;
class GameAudio;
class HitFeedback;
class LastKillSlowMotion;
class Level;
class LevelFailed;
class LevelNumberLabel;
class SettingsPanel;
class ShotHint;
struct LevelTable;
struct InterstitialPolicy;

/// One candidate reticle of the `ReticleMode` test.
struct ReticleVariant {
    Engine::Ref<AimReticle> reticle;
    bool targetHighlight = false;  ///< the reticle tints itself while it points at a target

    void Describe(Engine::Fields& f);
};

/// The game driver, the one game component the engine ticks. It starts the service hub and the
/// A/B variants, loads the variant's level table and interstitial policy and the saved progress,
/// picks the reticle, then plays one level at a time (`CoLevel`): load, tick, judge, present the
/// result, report it to the hub, advance and save after a clear.
class Main final : public Engine::Component,
                   public Engine::IPointerDownHandler,
                   public Engine::IPointerUpHandler,
                   public ILevelReloadRequester {
public:
    static constexpr int MaxTargetFrameRate = 60;

    // Settings
    Engine::Ref<Norvik::HyperCasual::LevelComplete> levelComplete;  ///< required
    Engine::Ref<LevelFailed> levelFailed;                           ///< optional
    float clearDisplayDuration = 3.0f;  ///< seconds the clear banner stays before the index advances
    float failDisplayDuration = 1.5f;   ///< seconds the fail message stays
    float clearShowDelay = 0.8f;        ///< seconds between the clear and the banner; <= 0 shows it at once
    Engine::Ref<FullScreenInputHandler> inputHandler;               ///< required
    Engine::Ref<Norvik::HyperCasual::CpiTestKit> cpiTestKit;
    Engine::Ref<Norvik::HyperCasual::SystemService> systemService;  ///< required
    std::vector<ReticleVariant> reticleVariants;  ///< indexed by the `ReticleMode` variant
    Engine::Ref<AimReticle> aimReticle;           ///< in use; replaced by the chosen variant
    Engine::Ref<AimReticle> legacyAimReticle;     ///< for levels without the aim camera; optional
    Engine::Ref<LevelNumberLabel> levelNumberLabel;            ///< optional
    Engine::Ref<CameraAimController> cameraAimController;      ///< optional
    float interstitialInterval = 60.0f;  ///< seconds, handed to the interstitial attempt
    Engine::Ref<HitFeedback> hitFeedback;                  ///< optional; told of each level loaded
    Engine::Ref<LastKillSlowMotion> lastKillSlowMotion;    ///< optional; input is held off while it plays

    /// Set before the first frame to start at this level of the assigned table (1-based) instead
    /// of the saved progress, which it replaces. A number outside the table starts no level and
    /// is reported by `LevelLoadError`.
    std::optional<int> startLevelNumber;
    Engine::Ref<ShotHint> shotHint;      ///< optional: shown on a new player's first level until the first shot
    Engine::Ref<GameAudio> gameAudio;          ///< optional: music, stingers, UI clicks
    Engine::Ref<SettingsPanel> settingsPanel;  ///< optional: the player's switches

    void Describe(Engine::Fields& f) override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;

    /// Abandons the current attempt: the routine reloads the same index without judging it.
    void RequestReload() override;

    AimReticle* GetAimReticle() const { return aimReticle.get(); }
    AimReticle* LegacyAimReticle() const { return legacyAimReticle.get(); }
    Game::CameraAimController* GetCameraAimController() const { return cameraAimController.get(); }
    int CameraBowMode() const { return abTests ? abTests->CameraBowMode() : 0; }

    // Read by tests, the debug tools and the autoplay bot.
    Level* CurrentLevel() const { return level.get(); }
    const UserData& GetUserData() const { return userData; }
    const AbTests* GetAbTests() const { return abTests.get(); }
    const LevelTable* GetLevelTable() const { return levelTable.get(); }
    bool LevelRoutineRunning() const { return coLevelRunning; }
    /// Why the level loop stopped without a level: the start level is not in the table, or the
    /// level at the index could not be loaded. Empty while levels load.
    const std::string& LevelLoadError() const { return levelLoadError; }

private:
    /// One attempt at the level at the current index.
    Engine::Routine CoLevel();
    void LoadLevel();
    Engine::Routine CoClear();
    Engine::Routine CoFail();
    void SelectAimReticle();
    void StartAtLevelNumber(int number);
    /// Shows the shot hint on the first level of a player who has never shot, else hides it.
    void StartShotHint();
    /// Hides the shot hint for good once the bow has shot.
    void FollowShotHint();
    void SaveUserData();
    int LevelCount() const;
    /// The level's position in the table for the interstitial policy (0 without a table).
    int LoopIndex() const;
    /// The policy lets this install see interstitials at all (a new player first clears a few).
    bool InterstitialsUnlocked() const;

    Engine::Ref<Level> level;
    std::unique_ptr<AbTests> abTests;
    std::shared_ptr<const LevelTable> levelTable;
    std::shared_ptr<const InterstitialPolicy> interstitialPolicy;
    UserData userData;
    /// Pending relative move of the level index. A move below 0 is kept as it is: the table
    /// lookup wraps it, so index -1 plays the last level of the table.
    std::optional<std::int32_t> levelMoveRequest;
    bool coLevelRunning = false;
    bool reloadRequested = false;
    bool pointerWasDown = false;  ///< the pointer state handed to the level last step
    std::string levelLoadError;
};

}  // namespace Game
