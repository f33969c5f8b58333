/*
 * Exercises audio sources from outside: tests start, pause, seek and stop them, then read back
 * isPlaying() and time(). With a device, positions follow real time, so tests sleep between frames
 * and wait for a condition rather than expect exact values; without one, positions follow the
 * frame time passed to the world. Listener volume, listener pause and the output device are shared
 * by all sources, and the fixture restores them after each test.
 */
#include "AudioTestSupport.h"
#include "engine/resources/Template.h"

namespace {

using AudioTest::AudioFixture;
using AudioTest::Tone;
using Engine::AudioListener;
using Engine::AudioSource;

using AudioSourceTest = AudioFixture;

TEST_F(AudioSourceTest, PlayReportsPlayingWithTimeAdvancingUntilStopped) {
    AudioSource* source = MakeSource(Tone(2.0f));
    EXPECT_FALSE(source->isPlaying());
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    // Playback runs on the device's clock, so the test polls until the position moves instead of
    // assuming a delay.
    ASSERT_TRUE(RunUntil([&] { return source->time() > 0.05f; })) << "time stays at " << source->time();
    EXPECT_TRUE(source->isPlaying());

    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    // Stop rewinds to the start, whereas Pause keeps the position.
    EXPECT_EQ(source->time(), 0.0f);
}

TEST_F(AudioSourceTest, AClipEndsUnlessItLoops) {
    for (bool loop : {false, true}) {
        AudioSource* source = MakeSource(Tone(0.1f), loop);
        source->Play();
        // 300 ms is three times the clip's length, so a clip that does not loop has ended and a
        // looping one has wrapped.
        Wait(300);
        EXPECT_EQ(source->isPlaying(), loop) << "loop " << loop;
        if (loop) EXPECT_LT(source->time(), 0.1f) << "a loop wraps its position";
        else EXPECT_EQ(source->time(), 0.0f);
    }
}

TEST_F(AudioSourceTest, PauseHoldsThePositionAndUnPauseGoesOn) {
    AudioSource* source = MakeSource(Tone(2.0f));
    source->Play();
    ASSERT_TRUE(RunUntil([&] { return source->time() > 0.05f; }));
    source->Pause();
    // Read after Pause, not before, because the position could still move between reading it and
    // pausing.
    float held = source->time();
    EXPECT_FALSE(source->isPlaying());
    Wait(100);
    EXPECT_FLOAT_EQ(source->time(), held);

    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_TRUE(RunUntil([&] { return source->time() > held + 0.05f; }));
}

TEST_F(AudioSourceTest, TimeCanBeSetWhilePlayingAndBeforePlay) {
    AudioSource* source = MakeSource(Tone(2.0f));
    source->SetTime(1.5f);
    EXPECT_FLOAT_EQ(source->time(), 1.5f);
    source->Play();
    // Not an equality, because the device may already have played a little by the time the
    // position is read.
    EXPECT_GE(source->time(), 1.5f) << "a position set while stopped is where Play starts";

    source->SetTime(0.25f);
    EXPECT_NEAR(source->time(), 0.25f, 0.03f);
    // 99 s lies far past the 2 s clip; the position must end up inside it rather than be refused
    // or stored as given.
    source->SetTime(99.0f);
    EXPECT_LT(source->time(), 2.0f) << "clamped into the clip";
}

TEST_F(AudioSourceTest, PlayOneShotOverlapsTheClipAndCountsAsPlaying) {
    AudioSource* source = MakeSource(Tone(2.0f));
    source->PlayOneShot(Tone(0.1f), 0.5f);
    source->PlayOneShot(Tone(0.1f));
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f) << "one-shots leave the clip's own position alone";
    // The source's own clip was never started, so isPlaying() turns false once both one-shots have
    // run out.
    EXPECT_TRUE(RunUntil([&] { return !source->isPlaying(); }));

    source->Play();
    source->PlayOneShot(Tone(1.0f));
    source->Stop();
    EXPECT_FALSE(source->isPlaying()) << "Stop ends the one-shots too";
}

TEST_F(AudioSourceTest, PlayClipAtPointLeavesATemporaryObjectThatGoesWhenTheClipEnds) {
    AudioSource::PlayClipAtPoint(Tone(0.15f), {3.0f, 0.0f, 4.0f}, 0.8f);
    world.Frame(0.02f);
    ASSERT_EQ(CountObjects("One shot audio"), 1);
    auto* source = Engine::FindObjectOfType<AudioSource>();
    ASSERT_NE(source, nullptr);
    // A blend of 1 makes the sound fully positional, so the point passed in decides its direction
    // and loudness.
    EXPECT_EQ(source->spatialBlend, 1.0f);
    EXPECT_EQ(source->transform()->position(), glm::vec3(3.0f, 0.0f, 4.0f));

    EXPECT_TRUE(RunUntil([&] { return CountObjects("One shot audio") == 0; }));
    AudioSource::PlayClipAtPoint(nullptr, {}, 1.0f);
    // The count can be zero for the whole world because this test creates no source of its own and
    // the first temporary object is already gone.
    EXPECT_EQ(world.ObjectCount(), 0) << "no clip, no object";
}

TEST_F(AudioSourceTest, AMutedListenerStartsNoOneShotsWhileTheClipStillPlays) {
    AudioSource* source = MakeSource(Tone(1.0f));
    AudioListener::SetVolume(0.0f);
    source->PlayOneShot(Tone(0.5f));
    // The volume is checked when a one-shot starts. Muted ones are dropped, not queued, so raising
    // the volume later does not bring them back.
    EXPECT_FALSE(source->isPlaying()) << "no voice for a sound nobody hears";
    AudioSource::PlayClipAtPoint(Tone(0.5f), {1.0f, 0.0f, 0.0f});
    world.Frame(0.02f);
    EXPECT_EQ(CountObjects("One shot audio"), 0);
    source->Play();
    EXPECT_TRUE(source->isPlaying()) << "a source's own clip keeps its play state";

    AudioListener::SetVolume(0.2f);
    // Stopping the clip first means that only the new one-shot can make isPlaying() true below.
    source->Stop();
    source->PlayOneShot(Tone(0.5f));
    EXPECT_TRUE(source->isPlaying());
    AudioListener::SetVolume(1.0f);
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysOnEveryEnableAndDisablingStops) {
    Engine::GameObject* object = world.CreateObject("Speaker");
    // The object is made inactive before the component is added so that the clip can be assigned
    // before the first enable. Otherwise the source would be enabled with nothing to play.
    object->SetActive(false);
    auto* source = object->AddComponent<AudioSource>();
    source->clip = Tone(2.0f);
    object->SetActive(true);
    EXPECT_TRUE(source->isPlaying());
    object->SetActive(false);
    EXPECT_FALSE(source->isPlaying());
    // Clearing the flag between two activations shows that it is read at each enable, not just at
    // the first.
    source->playOnAwake = false;
    object->SetActive(true);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, TemplateSourceLoadsItsClipByPathAndPlaysOnAwake) {
    std::vector<Engine::FieldError> errors;
    auto speaker = Engine::Template::FromJson(Engine::Json::parse(R"({
        "name": "Speaker",
        "components": [{"type": "AudioSource", "clip": "Sounds/MusicLoop", "loop": true, "volume": 0.5,
                        "spatialBlend": 0.25}]
    })"), "speaker", errors);
    ASSERT_NE(speaker, nullptr) << (errors.empty() ? "" : errors[0].ToString());
    auto* source = Engine::Instantiate(speaker)->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->clip, nullptr);
    EXPECT_EQ(source->clip->name(), "MusicLoop");
    EXPECT_TRUE(source->loop);
    EXPECT_FLOAT_EQ(source->spatialBlend, 0.25f);
    // Neither Play nor a frame has run since Instantiate, so the sound starts during instantiation
    // and its clip must be loaded by then.
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioSourceTest, ListenerPauseHoldsEverySoundWhichStillCountsAsPlaying) {
    AudioSource* source = MakeSource(Tone(2.0f));
    source->Play();
    ASSERT_TRUE(RunUntil([&] { return source->time() > 0.05f; }));
    AudioListener::SetPause(true);
    float held = source->time();
    Wait(100);
    // Unlike Pause on a source, a listener pause leaves isPlaying() true. Code waiting for a sound
    // to end will keep waiting through it.
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), held);

    AudioSource* late = MakeSource(Tone(2.0f));
    late->Play();
    Wait(60);
    EXPECT_EQ(late->time(), 0.0f) << "a sound started during the pause waits for it to end";

    AudioListener::SetPause(false);
    // Both conditions must hold at once: the held sound continues from its position and the late
    // one finally starts from zero.
    EXPECT_TRUE(RunUntil([&] { return source->time() > held + 0.05f && late->time() > 0.05f; }));
}

TEST_F(AudioSourceTest, DeviceResetKeepsEverySourcesStateAndPosition) {
    // All three sources share one clip, so the reset has to serve a playing, a paused and an idle
    // user of the same samples.
    auto clip = Tone(3.0f);
    AudioSource* playing = MakeSource(clip, true);
    AudioSource* paused = MakeSource(clip);
    AudioSource* idle = MakeSource(clip);
    playing->Play();
    paused->Play();
    ASSERT_TRUE(RunUntil([&] { return playing->time() > 0.1f; }));
    paused->Pause();
    // Positions are noted just before the reset. The playing source gets a tolerance of 0.1 s
    // because its clock keeps running, while the paused one must match.
    float playingAt = playing->time(), pausedAt = paused->time();

    Engine::AudioDevice::Reset();
    EXPECT_TRUE(Engine::AudioDevice::Available());
    EXPECT_TRUE(playing->isPlaying());
    EXPECT_NEAR(playing->time(), playingAt, 0.1f);
    EXPECT_FALSE(paused->isPlaying());
    EXPECT_FLOAT_EQ(paused->time(), pausedAt);
    EXPECT_FALSE(idle->isPlaying());

    EXPECT_TRUE(RunUntil([&] { return playing->time() > playingAt + 0.1f; })) << "plays on after the reset";
    paused->UnPause();
    idle->Play();  // its clip's buffer was made on the old device
    EXPECT_TRUE(RunUntil([&] { return paused->time() > pausedAt + 0.05f && idle->time() > 0.05f; }));
    // A reset that finds a device again must not log a warning.
    EXPECT_EQ(log.Count(Engine::LogType::Warning), 0);
}

TEST_F(AudioSourceTest, WithoutADeviceOneWarningAndSoundsRunSilentlyOnFrameTime) {
    UseMissingDevice();
    EXPECT_FALSE(Engine::AudioDevice::Available());
    EXPECT_EQ(log.Count(Engine::LogType::Warning), 1);

    AudioSource* music = MakeSource(Tone(1.0f), true);
    AudioSource* effect = MakeSource(Tone(0.5f));
    music->Play();
    effect->Play();
    effect->PlayOneShot(Tone(0.1f));
    AudioSource::PlayClipAtPoint(Tone(0.2f), {1.0f, 2.0f, 3.0f});
    AudioListener::SetVolume(0.5f);
    // Ten frames of 0.02 s make 0.2 s of silent playback with no sleeping, which is why the
    // position can be checked to 1e-4.
    for (int i = 0; i < 10; ++i) world.Frame(0.02f);
    EXPECT_NEAR(effect->time(), 0.2f, 1e-4f);
    EXPECT_EQ(CountObjects("One shot audio"), 1);
    // After twenty frames, 0.4 s, the 0.2 s clip is over and its temporary object must be gone.
    // After thirty, 0.6 s, the 0.5 s effect has ended too, while the looping music goes on.
    for (int i = 0; i < 10; ++i) world.Frame(0.02f);
    EXPECT_EQ(CountObjects("One shot audio"), 0);
    for (int i = 0; i < 10; ++i) world.Frame(0.02f);
    EXPECT_FALSE(effect->isPlaying());
    EXPECT_TRUE(music->isPlaying());

    Engine::AudioDevice::Reset();  // still nothing to open
    EXPECT_EQ(log.Count(Engine::LogType::Warning), 1) << "the missing device is reported once";

    Engine::AudioDevice::SetOutputDevice("");
    Engine::AudioDevice::Reset();
    ASSERT_TRUE(Engine::AudioDevice::Available());
    float resumedAt = music->time();
    EXPECT_TRUE(music->isPlaying()) << "a device that comes back picks up the silent sounds";
    // The music loops after 1 s, so a later position may be a smaller number. Resumed at 0.98 s it
    // can never reach 1.03 s, but it wraps to about 0.03 s, which the second condition accepts.
    EXPECT_TRUE(RunUntil([&] { return music->time() > resumedAt + 0.05f || music->time() < resumedAt; }));
}

}  // namespace
