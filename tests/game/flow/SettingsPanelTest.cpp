/*
 * Works the settings panel through scripted taps in the running game scene, and checks that each
 * switch reaches the save record, the sound and the vibrator, and that play stands still while the
 * panel is open. Most tests start from PanelRun, which plays the scene until the music is heard
 * and then hands over the panel and a vibration device that records its buzzes. The sound manager,
 * the listener volume and the clock are reached through static calls, so their state is shared
 * beyond a single run.
 */
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/bow/BowLauncher.h"
#include "game/bow/Player.h"
#include "game/flow/GameAudio.h"
#include "game/flow/LastKillSlowMotion.h"
#include "game/flow/Level.h"
#include "game/flow/SettingsPanel.h"
#include "game/hazards/CannonLauncher.h"
#include "services/SoundManager.h"
#include "services/Vibrator.h"
#include "services/sdk/VibrationDevice.h"
#include "tests/game/flow/GameSceneRun.h"

namespace {

using GameSceneTest::GameSceneRun;

/// The game scene on a desktop that has a vibrator, with the settings panel at hand.
struct PanelRun {
    // The member initialisers have already run here, so the vibrator exists when the hub is given
    // its address. It goes in before the first half second is played.
    explicit PanelRun(const GameSceneTest::RunOptions& options = {}) : run(options) {
        run.hub->deviceVibrator = &vibrator;
        run.Play(0.5f);
        // The music loop decodes on a worker thread, in real time; on a loaded machine half a
        // second of fixed frames can pass before it plays. Start from a playing loop (at most ten
        // seconds of real time), so the switches are judged, not the machine.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Each turn sleeps briefly to let the worker decode, then runs a frame so the game can act
        // on the result. Reaching the deadline is not reported here; the test simply goes on.
        while (!Norvik::SoundManager::Instance()->BgmPlaying() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            run.Frame();
        }
    }
    // Reads the record back from the store's text instead of asking the live game, so a switch
    // that changed only in memory would show up as not saved.
    Norvik::HyperCasual::SaveData Stored() const {
        Norvik::HyperCasual::SaveData saved;
        Engine::Records::FromText(run.store->GetString(Norvik::HyperCasual::SystemService::saveDataKey), saved);
        return saved;
    }
    // Counts the effect channels sounding at this moment. A short effect can come and go between
    // two calls, so a caller looking for one has to sample every frame.
    int EffectsBusy() const {
        int n = 0;
        for (const auto& channel : Norvik::SoundManager::Instance()->SeChannels()) n += channel.Busy();
        return n;
    }

    // Order matters among these members: panel is looked up through run, and vibrator is built
    // from device, so each must follow the one it uses.
    GameSceneRun run;
    // The true argument finds the panel even where it sits on an inactive object.
    Game::SettingsPanel* panel = run.root->GetComponentInChildren<Game::SettingsPanel>(true);
    std::shared_ptr<Norvik::Sdk::DesktopVibrationDevice> device = std::make_shared<Norvik::Sdk::DesktopVibrationDevice>(true);
    Norvik::HyperCasual::Vibrator vibrator{device};
};

TEST(SettingsPanel, TheGearOpensThePanelWithTheStoredSwitchesAndAClick) {
    PanelRun p;
    ASSERT_NE(p.panel, nullptr);
    EXPECT_FALSE(p.panel->IsOpen());
    p.run.Tap(p.panel->gearButton.get());
    EXPECT_TRUE(p.panel->IsOpen());
    EXPECT_TRUE(p.panel->soundToggle->isOn);
    EXPECT_TRUE(p.panel->musicToggle->isOn);
    EXPECT_TRUE(p.panel->vibrationToggle->isOn);
    EXPECT_TRUE(p.panel->vibrationRow->activeInHierarchy());
    bool clicked = false;
    // One busy channel playing the click is enough, as other effects may be sounding on other
    // channels.
    for (const auto& channel : Norvik::SoundManager::Instance()->SeChannels())
        clicked |= channel.Busy() && channel.ClipName() == "UiClick";
    EXPECT_TRUE(clicked) << "the button click is heard";

    p.run.Tap(p.panel->closeButton.get());
    EXPECT_FALSE(p.panel->IsOpen());
}

// Builds the scene directly, since PanelRun always supplies a device that can vibrate. The sound
// switch is checked as well, to show that only the vibration row is hidden and not the whole
// panel.
TEST(SettingsPanel, WithoutAVibratorTheVibrationSwitchIsHidden) {
    GameSceneRun run;
    auto device = std::make_shared<Norvik::Sdk::DesktopVibrationDevice>(false);
    Norvik::HyperCasual::Vibrator vibrator{device};
    run.hub->deviceVibrator = &vibrator;
    run.Play(0.5f);
    auto* panel = run.root->GetComponentInChildren<Game::SettingsPanel>(true);
    run.Tap(panel->gearButton.get());
    ASSERT_TRUE(panel->IsOpen());
    EXPECT_FALSE(panel->vibrationRow->activeInHierarchy());
    EXPECT_TRUE(panel->soundToggle->gameObject()->activeInHierarchy());
}

// Each pass starts a fresh run and turns off a single switch, then checks all three effects. In
// the Music pass, for example, the record must read sound on, music off, vibration on, which
// catches a switch wired to a neighbour's setting.
TEST(SettingsPanel, EachSwitchIsStoredAndAppliedAtOnce) {
    enum class Switch { Sound, Music, Vibration };
    for (Switch which : {Switch::Sound, Switch::Music, Switch::Vibration}) {
        SCOPED_TRACE(static_cast<int>(which));
        PanelRun p;
        p.run.Tap(p.panel->gearButton.get());
        Engine::Toggle* toggle = which == Switch::Sound   ? p.panel->soundToggle.get()
                                 : which == Switch::Music ? p.panel->musicToggle.get()
                                                          : p.panel->vibrationToggle.get();
        p.run.Tap(toggle);
        EXPECT_FALSE(toggle->isOn);
        for (auto* label : toggle->graphic->gameObject()->GetComponentsInChildren<Engine::Text>(true))
            EXPECT_FALSE(label->enabled()) << "the ON label goes with the switch's graphic";
        // Read while the panel is still open, so the change must be saved by the tap itself and
        // not on closing.
        const Norvik::HyperCasual::SaveData stored = p.Stored();
        EXPECT_EQ(stored.soundEnabled, which != Switch::Sound);
        EXPECT_EQ(stored.musicEnabled, which != Switch::Music);
        EXPECT_EQ(stored.vibrationEnabled, which != Switch::Vibration);

        // Closed before going on, because play is held while the panel is open and the clear
        // further down needs it to run.
        p.run.Tap(p.panel->closeButton.get());
        p.run.Play(0.6f);  // past the music's fade
        Norvik::SoundManager* sound = Norvik::SoundManager::Instance();
        EXPECT_EQ(sound->BgmPlaying(), which == Switch::Vibration) << "music stops with the sound or the music switch";
        // Only the sound switch silences the listener. With just the music off, the volume stays
        // at the master gain so that effects are still heard.
        EXPECT_EQ(Engine::AudioListener::volume(), which == Switch::Sound ? 0.0f : p.run.root->GetComponentInChildren<Game::GameAudio>()->masterGain);

        // Compared with the count taken just before, so buzzes from earlier in the run do not
        // matter: one more is expected, or none in the Vibration pass.
        const std::size_t buzzes = p.device->vibrations.size();
        p.run.hub->VibrateStrong();
        EXPECT_EQ(p.device->vibrations.size(), buzzes + (which == Switch::Vibration ? 0 : 1));

        // A clear: its stinger is heard unless the sound is off, and then no voice starts at all.
        p.run.KillEveryEnemy();
        int effectsBusy = 0;
        int oneShots = 0;
        for (int i = 0; i < 150; ++i) {
            p.run.Frame();
            effectsBusy = std::max(effectsBusy, p.EffectsBusy());
            // Adds up temporary sources over all frames, so one lasting source is counted many
            // times. Only zero or not zero has a meaning here.
            for (auto* source : p.run.world->FindObjectsOfType<Engine::AudioSource>()) oneShots += source->IsTemporary();
        }
        EXPECT_EQ(effectsBusy > 0, which != Switch::Sound);
        if (which == Switch::Sound) {
            // Asks for a one-shot directly, so the check does not depend on the clear having tried
            // to play one.
            Engine::AudioSource::PlayClipAtPoint(Engine::Resources::Load<Engine::AudioClip>("Sounds/HitWood"), {0, 0, 0});
            for (auto* source : p.run.world->FindObjectsOfType<Engine::AudioSource>()) oneShots += source->IsTemporary();
            EXPECT_EQ(oneShots, 0);
        }
    }
    // The listener volume is static and outlives the runs, so it is put back for the tests that
    // follow in this process.
    Engine::AudioListener::SetVolume(1.0f);
}

TEST(SettingsPanel, PressesOnTheOpenPanelNeverDrawTheBowAndRestartReloads) {
    PanelRun p;
    p.run.Play(0.5f);  // past the level's input lock
    p.run.Tap(p.panel->gearButton.get());
    ASSERT_TRUE(p.panel->IsOpen());
    Game::BowLauncher* bow = p.run.Level()->GetPlayer()->gameObject()->GetComponentInChildren<Game::BowLauncher>();
    ASSERT_NE(bow, nullptr);
    // Tries a drag from the middle of the screen and one from low down, so the presses land on
    // different parts of the open panel.
    for (glm::vec2 from : {GameSceneRun::ScreenPoint(0.5f, 0.5f), GameSceneRun::ScreenPoint(0.5f, 0.15f)}) {
        const int frame = p.run.NextFrame();
        p.run.script.Press(frame, from);
        // The whole drag is scripted ahead: 20 moves of 20 pixels each, ending 400 pixels below
        // the press, where the release also happens. The loop below then plays 21 frames, one for
        // the press and one for each move.
        for (int i = 1; i <= 20; ++i) p.run.script.Move(frame + i, from - glm::vec2(0.0f, 20.0f * static_cast<float>(i)));
        float largestPull = 0.0f;
        for (int i = 0; i <= 20; ++i) {
            p.run.Frame();
            // Keeps the peak, since a pull that rose and fell again during the drag would be
            // missed by a single reading at the end.
            largestPull = std::max(largestPull, bow->CurrentPull());
        }
        EXPECT_EQ(largestPull, 0.0f) << "a drag from " << from.x << "," << from.y;
        p.run.script.Release(p.run.NextFrame(), from - glm::vec2(0.0f, 400.0f));
        p.run.Frames(2);
        EXPECT_TRUE(bow->ActiveArrows().empty());
        // A press may have closed the panel, and the next drag has to start on an open one.
        if (!p.panel->IsOpen()) p.run.Tap(p.panel->gearButton.get());
    }

    Game::Level* before = p.run.Level();
    p.run.Tap(p.panel->restartButton.get());
    EXPECT_FALSE(p.panel->IsOpen());
    // The level can be null between unloading and loading, so a non-null level other than the old
    // one is what counts as restarted.
    EXPECT_TRUE(p.run.PlayUntil([&] { return p.run.Level() && p.run.Level() != before; }, 2.0f));
}

TEST(SettingsPanel, PlayHoldsStillWhileThePanelIsOpenAndASlowMotionResumesUnderIt) {
    PanelRun p(GameSceneTest::LevelAlone("Level4"));  // a cannon fires at the player every three seconds
    p.run.Play(0.5f);
    Game::CannonLauncher* cannon = p.run.Level()->gameObject()->GetComponentInChildren<Game::CannonLauncher>();
    ASSERT_NE(cannon, nullptr);
    p.run.Tap(p.panel->gearButton.get());
    ASSERT_TRUE(p.panel->IsOpen());
    const double openedAt = Engine::Time::time();
    const float cannonTimer = cannon->Timer();
    const std::size_t bullets = cannon->ActiveBullets().size();
    // Longer than the cannon's three-second interval, so a cannon that kept running would have
    // fired at least once.
    p.run.Play(5.0f);
    // Compared exactly, because a held clock must not move at all, not merely move little.
    EXPECT_EQ(Engine::Time::time(), openedAt);
    EXPECT_EQ(cannon->Timer(), cannonTimer);
    EXPECT_EQ(cannon->ActiveBullets().size(), bullets) << "the cannon fired while the panel was open";
    EXPECT_EQ(p.run.Level()->GetPlayer()->gameObject()->GetComponentInChildren<Game::BowLauncher>()->CurrentPull(), 0.0f);

    p.run.Tap(p.panel->closeButton.get());
    ASSERT_FALSE(p.panel->IsOpen());
    EXPECT_FALSE(Engine::Time::paused());
    EXPECT_TRUE(p.run.PlayUntil([&] { return cannon->Timer() != cannonTimer; }, 1.0f)) << "play goes on once closed";

    // The last kill's slow motion runs on real time; under the open panel the clock holds still
    // and the slow motion's scale is kept for when the panel closes.
    Game::LastKillSlowMotion* slow = p.run.main->lastKillSlowMotion.get();
    ASSERT_NE(slow, nullptr);
    slow->Play(nullptr);
    p.run.Frames(12);  // into the slowest stretch
    ASSERT_FLOAT_EQ(Engine::Time::timeScale(), slow->slowTimeScale);
    // Opened and closed by direct calls, so only the frames written out here pass while the slow
    // motion is running.
    p.panel->Open();
    p.run.Frame();
    // The pause brings the frame's time step to zero but leaves the time scale alone. That is how
    // the slow motion gets its own scale back after the panel closes, with no one having to
    // restore it.
    EXPECT_EQ(Engine::Time::deltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(Engine::Time::timeScale(), slow->slowTimeScale);
    p.panel->Close();
    p.run.Frame();
    EXPECT_FLOAT_EQ(Engine::Time::deltaTime(), slow->slowTimeScale * GameSceneRun::frameTime);
    p.run.PlayUntil([&] { return !slow->Playing(); }, 2.0f);
    EXPECT_FLOAT_EQ(Engine::Time::timeScale(), 1.0f);

    // A panel that goes away while open lets play go on.
    p.panel->Open();
    // Switched off without a call to Close, so the pause must be lifted by the deactivation
    // itself.
    p.panel->gameObject()->SetActive(false);
    EXPECT_FALSE(Engine::Time::paused());
}

}  // namespace
