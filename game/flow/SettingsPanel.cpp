/*
 * Runs the settings panel: it mirrors the hub's stored switches in the toggles, writes changes
 * back, and pauses the clock while the panel is open. ManualStart must come first, as it supplies
 * the hub, audio and reloader and attaches the listeners; it is meant to run once, since a second
 * call would attach them again. Open and Close both go through HoldPlay, which remembers whether
 * this panel holds the pause.
 */
#include "game/flow/SettingsPanel.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/resources/Fields.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Toggle.h"
#include "game/flow/GameAudio.h"
#include "game/flow/ReloadButton.h"
#include "services/SystemService.h"

namespace Game {

ENGINE_COMPONENT(SettingsPanel);

namespace {

/// The toggle shows only its own graphic while on; the switches' graphics carry their "ON" label
/// as a child, which has to follow.
void ShowOnLabel(Engine::Toggle* toggle) {
    if (!toggle || !toggle->graphic) return;
    for (Engine::Graphic* label : toggle->graphic->gameObject()->GetComponentsInChildren<Engine::Graphic>(true))
        if (label != toggle->graphic.get()) label->SetEnabled(toggle->isOn);
}

}  // namespace

void SettingsPanel::Describe(Engine::Fields& f) {
    f("gearButton", gearButton)("panelRoot", panelRoot)("backdrop", backdrop);
    f("soundToggle", soundToggle)("musicToggle", musicToggle)("vibrationToggle", vibrationToggle)("vibrationRow", vibrationRow);
    f("restartButton", restartButton)("closeButton", closeButton);
}

void SettingsPanel::ManualStart(Norvik::HyperCasual::SystemService& service, GameAudio* gameAudio,
                                ILevelReloadRequester* levelReloader) {
    hub = &service;
    audio = gameAudio;
    reloader = levelReloader;
    ShowStoredSwitches();

    if (gearButton) gearButton->onClick.AddListener([this] { Open(); });
    if (backdrop) backdrop->onClick.AddListener([this] { Close(); });
    if (closeButton) closeButton->onClick.AddListener([this] { Close(); });
    if (restartButton)
        restartButton->onClick.AddListener([this] {
            // Closing first lets the clock run again before the reload is requested.
            Close();
            if (reloader) reloader->RequestReload();
        });
    if (soundToggle)
        soundToggle->onValueChanged.AddListener([this](bool on) {
            ShowOnLabel(soundToggle.get());
            if (hub) hub->SetEnableSound(on);
            if (audio) audio->ApplySettings();
        });
    if (musicToggle)
        musicToggle->onValueChanged.AddListener([this](bool on) {
            ShowOnLabel(musicToggle.get());
            if (hub) hub->SetEnableMusic(on);
            if (audio) audio->ApplySettings();
        });
    if (vibrationToggle)
        vibrationToggle->onValueChanged.AddListener([this](bool on) {
            ShowOnLabel(vibrationToggle.get());
            if (!hub) return;
            hub->SetEnableVibration(on);
            // A short buzz says the switch works.
            if (on) hub->VibrateWeak();
        });
    // Hides a panel that was left visible in its setup. The clock is not touched, because
    // holdingPlay is still false.
    Close();
}

void SettingsPanel::ShowStoredSwitches() {
    if (!hub) return;
    // Set without notifying, or refreshing the display would run the listeners, writing the values
    // back to the hub and buzzing the device.
    if (soundToggle) soundToggle->SetIsOnWithoutNotify(hub->SoundEnabled());
    if (musicToggle) musicToggle->SetIsOnWithoutNotify(hub->MusicEnabled());
    if (vibrationToggle) vibrationToggle->SetIsOnWithoutNotify(hub->VibrationEnabled());
    // The silent setters skip the listeners that normally update the "ON" labels, so they are
    // brought in line here.
    for (Engine::Toggle* toggle : {soundToggle.get(), musicToggle.get(), vibrationToggle.get()}) ShowOnLabel(toggle);
    // A switch for a vibrator the device does not have would do nothing.
    if (vibrationRow && vibrationRow->activeSelf() != hub->HasVibrator()) vibrationRow->SetActive(hub->HasVibrator());
}

void SettingsPanel::Open() {
    // Read again on each opening, so the toggles match the hub even if a setting was changed
    // elsewhere.
    ShowStoredSwitches();
    if (panelRoot) panelRoot->SetActive(true);
    HoldPlay(true);
}

void SettingsPanel::Close() {
    if (panelRoot && panelRoot->activeSelf()) panelRoot->SetActive(false);
    HoldPlay(false);
}

// If the panel is disabled while open, Close may never be called, and the clock would stay paused
// without this.
void SettingsPanel::OnDisable() { HoldPlay(false); }

void SettingsPanel::HoldPlay(bool hold) {
    // Only a change of state reaches the shared clock, so closing a panel that is already closed
    // does not end a pause set by something else.
    if (hold == holdingPlay) return;
    holdingPlay = hold;
    Engine::Time::SetPaused(hold);
}

bool SettingsPanel::IsOpen() const { return panelRoot && panelRoot->activeInHierarchy(); }

}  // namespace Game
