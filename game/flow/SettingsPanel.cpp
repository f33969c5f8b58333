#include "game/flow/SettingsPanel.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/resources/Fields.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "game/flow/GameAudio.h"
#include "game/flow/ReloadButton.h"
#include "services/SystemService.h"

namespace Game {

ENGINE_COMPONENT(SettingsPanel);

void SettingsPanel::Describe(Engine::Fields& f) {
    f("gearButton", gearButton)("panelRoot", panelRoot)("backdrop", backdrop);
    f("soundToggle", soundToggle)("musicToggle", musicToggle)("vibrationToggle", vibrationToggle);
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
            Close();
            if (reloader) reloader->RequestReload();
        });
    if (soundToggle)
        soundToggle->onValueChanged.AddListener([this](bool on) {
            if (hub) hub->SetEnableSound(on);
            if (audio) audio->ApplySettings();
        });
    if (musicToggle)
        musicToggle->onValueChanged.AddListener([this](bool on) {
            if (hub) hub->SetEnableMusic(on);
            if (audio) audio->ApplySettings();
        });
    if (vibrationToggle)
        vibrationToggle->onValueChanged.AddListener([this](bool on) {
            if (!hub) return;
            hub->SetEnableVibration(on);
            // A short buzz says the switch works.
            if (on) hub->VibrateWeak();
        });
    Close();
}

void SettingsPanel::ShowStoredSwitches() {
    if (!hub) return;
    if (soundToggle) soundToggle->SetIsOnWithoutNotify(hub->SoundEnabled());
    if (musicToggle) musicToggle->SetIsOnWithoutNotify(hub->MusicEnabled());
    if (vibrationToggle) {
        vibrationToggle->SetIsOnWithoutNotify(hub->VibrationEnabled());
        vibrationToggle->SetInteractable(hub->HasVibrator());
    }
}

void SettingsPanel::Open() {
    ShowStoredSwitches();
    if (panelRoot) panelRoot->SetActive(true);
}

void SettingsPanel::Close() {
    if (panelRoot && panelRoot->activeSelf()) panelRoot->SetActive(false);
}

bool SettingsPanel::IsOpen() const { return panelRoot && panelRoot->activeInHierarchy(); }

}  // namespace Game
