#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Engine {
class Button;
class GameObject;
class Toggle;
}  // namespace Engine

namespace Norvik::HyperCasual {
class SystemService;
}

namespace Game {

class GameAudio;
class ILevelReloadRequester;

/// The player's settings: a small gear button opens a panel with the sound, music and vibration
/// switches and a restart. The switches are the hub's stored ones and apply at once. The open
/// panel lies over a full-screen backdrop that takes every press (a press beside the panel
/// closes it), so touching the panel never draws the bow. Play is paused while it is open: the
/// clock holds still (whatever time scale a slow motion has set, which resumes with it), so no
/// cannon fires and no enemy moves until it closes.
class SettingsPanel final : public Engine::Component {
public:
    // Settings
    Engine::Ref<Engine::Button> gearButton;      ///< opens the panel
    Engine::Ref<Engine::GameObject> panelRoot;   ///< the backdrop and the panel; shown while open
    Engine::Ref<Engine::Button> backdrop;        ///< full-screen; a click closes
    Engine::Ref<Engine::Toggle> soundToggle;
    Engine::Ref<Engine::Toggle> musicToggle;
    Engine::Ref<Engine::Toggle> vibrationToggle;
    Engine::Ref<Engine::GameObject> vibrationRow;  ///< the switch and its label; hidden without a vibrator
    Engine::Ref<Engine::Button> restartButton;   ///< closes and restarts the level
    Engine::Ref<Engine::Button> closeButton;

    /// Shows the stored switches and wires the widgets; the panel starts closed.
    void ManualStart(Norvik::HyperCasual::SystemService& hub, GameAudio* audio, ILevelReloadRequester* reloader);
    void Open();
    void Close();
    bool IsOpen() const;

    void OnDisable() override;
    void Describe(Engine::Fields& f) override;

private:
    void ShowStoredSwitches();
    void HoldPlay(bool hold);

    Engine::Ref<Norvik::HyperCasual::SystemService> hub;
    Engine::Ref<GameAudio> audio;
    ILevelReloadRequester* reloader = nullptr;  ///< the game driver, which outlives the panel
    bool holdingPlay = false;  ///< this panel paused the clock
};

}  // namespace Game
