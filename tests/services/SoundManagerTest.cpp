// The sound manager on the real audio layer (OpenAL Soft's null device in the test suites),
// loading real WAV files from a temporary resource root, in a headless world stepped with a
// fixed frame time. A driver component ticks the manager every frame the way the hub does.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "services/SoundManager.h"
#include "services/SoundPlayer.h"
#include "ServicesTestSupport.h"

namespace {

using Norvik::SoundManager;
using ServicesTest::LogCapture;
using ServicesTest::TempFolder;

constexpr float kFrame = 1.0f / 64.0f;  // exact in binary, so fade arithmetic is exact

// Writes a mono, 16-bit PCM file at 8000 Hz, so the clip's length is known exactly: 0.25 s is 2000
// frames or 4000 bytes.
void WriteWav(const std::filesystem::path& file, float seconds) {
    const std::uint32_t rate = 8000;
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    const std::uint32_t dataBytes = frames * 2;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size leaves out its own first 8 bytes: the header is 44 bytes long, hence 36 plus
    // the data.
    out.write("RIFF", 4), u32(36 + dataBytes), out.write("WAVE", 4);
    // In order: chunk size 16, format 1 for PCM, one channel, sample rate, bytes per second, bytes
    // per frame and bits per sample.
    out.write("fmt ", 4), u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    out.write("data", 4), u32(dataBytes);
    // A sawtooth from 0 to 3900 that repeats every 40 samples, so the clips are not silent.
    for (std::uint32_t i = 0; i < frames; ++i) u16(static_cast<std::uint16_t>((i % 40) * 100));
}

/// Ticks the manager from the engine's frame, as the service hub does.
class SoundDriver final : public Engine::Component {
public:
    Engine::Ref<SoundManager> manager;
    void Update() override {
        // Unscaled time keeps fades running at their own speed if the game's time scale changes.
        if (manager) manager->ManualUpdate(Engine::Time::unscaledDeltaTime());
    }
};

class SoundFixture : public ::testing::Test {
protected:
    // Order matters: the files exist and the root points at them before the manager starts, and
    // Configure runs between adding the component and ManualStart, so a derived fixture can change
    // settings that the start reads.
    void SetUp() override {
        // The resource root is shared by the whole process, so TearDown puts this one back before
        // the folder is removed.
        previousRoot = Engine::Resources::Root();
        std::filesystem::create_directories(folder.Path() / "Sounds");
        for (auto [name, seconds] : std::vector<std::pair<std::string, float>>{
                 {"Se1", 1.0f}, {"Se2", 2.0f}, {"Se3", 3.0f}, {"Se4", 4.0f}, {"Se5", 0.5f},
                 {"Short", 0.25f}, {"TrackA", 2.0f}, {"TrackB", 2.0f}})
            WriteWav(folder.Path() / "Sounds" / (name + ".wav"), seconds);
        std::ofstream(folder.Path() / "Sounds" / "Broken.wav") << "this is not a sound";
        Engine::Resources::SetRoot(folder.Path());

        Engine::GameObject* object = Engine::GameObject::Create("SoundManager");
        manager = object->AddComponent<SoundManager>();
        manager->assetRootPath = "Sounds";
        Configure(*manager);
        manager->ManualStart();
        object->AddComponent<SoundDriver>()->manager = Engine::Ref<SoundManager>(manager);
    }
    void TearDown() override { Engine::Resources::SetRoot(previousRoot); }

    virtual void Configure(SoundManager&) {}

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Frame(kFrame);
    }
    /// Frames that also take their time on the wall clock, for what the audio device decides.
    void StepRealtime(int frames) {
        // Stepping the world does not move the audio device forward. A one-shot clip ends by real
        // time, so these frames sleep for as long as they claim to last.
        for (int i = 0; i < frames; ++i) {
            world.Frame(kFrame);
            std::this_thread::sleep_for(std::chrono::duration<float>(kFrame));
        }
    }
    void LoadAll(const std::vector<std::string>& names) {
        manager->Preload(names, false);
        // Clips load in the background, so each try steps the manager and gives the loader a
        // millisecond. After 500 tries the wait ends and the assertion below reports it. A failed
        // assertion in a helper leaves just the helper, not the test.
        for (int i = 0; i < 500 && manager->IsAnyClipLoading(names); ++i) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(manager->IsAnyClipLoading(names));
    }
    const SoundManager::Channel& Se(int i) const { return manager->SeChannels()[static_cast<std::size_t>(i)]; }
    const SoundManager::Channel& Bgm(int i) const { return manager->BgmChannels()[static_cast<std::size_t>(i)]; }

    // folder is declared before world, so the world and its sounds are destroyed before the files
    // are deleted.
    TempFolder folder;
    std::filesystem::path previousRoot;
    Engine::World world;
    SoundManager* manager = nullptr;
};

// The conversion is 20 * log10 of the amplitude: 0.1 is -20 dB, and -80 dB is 0.0001. Zero and
// negative amplitudes have no logarithm, so they map to the lowest float, which converts back to
// exactly 0.
TEST(SoundManagerDecibels, ConvertBothWays) {
    EXPECT_EQ(SoundManager::ToDecibel(0.0f), std::numeric_limits<float>::lowest());
    EXPECT_EQ(SoundManager::ToDecibel(-1.0f), std::numeric_limits<float>::lowest());
    EXPECT_FLOAT_EQ(SoundManager::ToDecibel(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(SoundManager::ToDecibel(0.1f), -20.0f);
    EXPECT_FLOAT_EQ(SoundManager::FromDecibel(-80.0f), 0.0001f);
    EXPECT_FLOAT_EQ(SoundManager::FromDecibel(0.0f), 1.0f);
    EXPECT_EQ(SoundManager::FromDecibel(std::numeric_limits<float>::lowest()), 0.0f);
}

TEST_F(SoundFixture, StartMakesNamedChannelsUnderTheManager) {
    ASSERT_EQ(manager->BgmChannels().size(), 2u);
    ASSERT_EQ(manager->SeChannels().size(), 4u);
    EXPECT_EQ(Bgm(1).Source()->gameObject()->name, "BgmChannel1");
    EXPECT_EQ(Se(3).Source()->gameObject()->name, "SeChannel3");
    EXPECT_EQ(Se(0).Source()->transform()->parent(), manager->transform());
    EXPECT_EQ(SoundManager::Instance(), manager);
}

TEST_F(SoundFixture, CrossFadeFadesTheOldTrackAndStartsTheNewAfterTheOverlap) {
    LoadAll({"TrackA", "TrackB"});
    manager->PlayBgm("TrackA");
    Step();
    ASSERT_TRUE(Bgm(0).Playing());

    // The old track fades out over 2 s, the new one has no fade-in, and they overlap by 1 s, so
    // TrackB starts 2 - 1 = 1 s in. It goes to the other channel, because channel 0 is still
    // fading.
    manager->PlayBgm("TrackB", 0.0f, true, 2.0f, 0.0f, 1.0f);
    // The name changes with the request, a full second before the new track is heard.
    EXPECT_EQ(manager->BgmName(), "TrackB");
    float startedAt = -1.0f;
    float stoppedAt = -1.0f;
    for (int frame = 1; frame <= 3 * 64; ++frame) {
        Step();
        float t = static_cast<float>(frame) * kFrame;
        if (startedAt < 0.0f && Bgm(1).Playing()) startedAt = t;
        if (stoppedAt < 0.0f && !Bgm(0).Busy()) stoppedAt = t;
        // Silence counts as -80 dB, so 80 dB over 2 s is 40 dB/s. Frame 64 is exactly 1 s, and the
        // channel is let go at 2 s.
        if (frame == 64) {
            EXPECT_FLOAT_EQ(Bgm(0).FadedVolume(), -40.0f) << "the old track fades at 40 dB/s";
        }
    }
    EXPECT_GE(startedAt, 1.0f);
    // Up to two frames of delay are accepted between the end of the wait and the channel playing.
    EXPECT_LE(startedAt, 1.0f + 2 * kFrame);
    EXPECT_FLOAT_EQ(stoppedAt, 2.0f);
    EXPECT_TRUE(manager->BgmPlaying());
}

TEST_F(SoundFixture, SameTrackIsIgnoredAndStopFlipsTheCurrentChannel) {
    LoadAll({"TrackA"});
    manager->PlayBgm("TrackA");
    manager->PlayBgm("TrackA");
    EXPECT_EQ(manager->BgmName(), "TrackA");
    EXPECT_FALSE(Bgm(1).Busy()) << "the same track is not started again";

    manager->StopBgm(0.0f);
    // The name is cleared at once, while the channel's state is checked after one more tick.
    EXPECT_EQ(manager->BgmName(), "");
    Step();
    EXPECT_FALSE(manager->BgmPlaying());
}

TEST_F(SoundFixture, ReservedTrackWaitsForTheCurrentOneToEnd) {
    LoadAll({"Short", "TrackB"});
    // Played without looping, because a reserved track waits for the current one to end.
    manager->PlayBgm("Short", 0.0f, false);
    Step();
    manager->ReserveBgm("TrackB");
    Step();
    EXPECT_TRUE(Bgm(0).Playing()) << "the current track plays on";
    // The reserved track already holds channel 1, paused, so it can begin without another request.
    EXPECT_TRUE(Bgm(1).Paused());
    EXPECT_FALSE(Bgm(1).Playing());

    // 120 frames are almost 1.9 s of real time, ample for a clip of 0.25 s. The loop stops as soon
    // as the second channel plays.
    for (int i = 0; i < 120 && !Bgm(1).Playing(); ++i) StepRealtime(1);
    EXPECT_FALSE(Bgm(0).Busy());
    EXPECT_TRUE(Bgm(1).Playing()) << "the reserved track starts once the 0.25 s clip ended";
    EXPECT_EQ(manager->BgmName(), "TrackB");
}

TEST_F(SoundFixture, ReservedTrackNeverStartsBehindALoop) {
    LoadAll({"Short", "TrackB"});
    manager->PlayBgm("Short", 0.0f, true);
    Step();
    manager->ReserveBgm("TrackB");
    StepRealtime(40);  // 0.6 s: the 0.25 s loop has wrapped at least twice
    EXPECT_TRUE(Bgm(0).Playing());
    EXPECT_TRUE(Bgm(1).Paused());
    EXPECT_FALSE(Bgm(1).Playing());
}

TEST_F(SoundFixture, FadeInRisesFromSilenceAt70DbPerSecondUpToFullScale) {
    LoadAll({"TrackA"});
    // The fade-in is the last argument, 1 s: from -80 to -10 dB makes 70 dB/s. The 0.5 s fade-out
    // has no earlier track to work on.
    manager->PlayBgm("TrackA", -10.0f, true, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(Bgm(0).FadeSpeed(), 70.0f);
    EXPECT_FLOAT_EQ(Bgm(0).FadedVolume(), -80.0f);
    // 32 frames are half a second: -80 + 35 = -45 dB. After another half second the level is -10.
    Step(32);
    EXPECT_FLOAT_EQ(Bgm(0).FadedVolume(), -45.0f);
    // The source takes a linear amplitude, so the channel converts its decibels before handing
    // them over.
    EXPECT_NEAR(Bgm(0).Source()->volume, SoundManager::FromDecibel(-45.0f), 1e-7f);
    Step(32);
    EXPECT_FLOAT_EQ(Bgm(0).FadedVolume(), -10.0f);
    // Another 35 dB would lead to +25, but the level stops at 0 dB, which is full scale.
    Step(32);
    EXPECT_FLOAT_EQ(Bgm(0).FadedVolume(), 0.0f) << "the fade keeps rising past the requested level";
    EXPECT_TRUE(Bgm(0).Playing());
}

TEST_F(SoundFixture, FifthEffectReplacesTheChannelThatEndsFirst) {
    LoadAll({"Se1", "Se2", "Se3", "Se4", "Se5"});
    EXPECT_EQ(manager->PlaySe("Se3"), 0);
    EXPECT_EQ(manager->PlaySe("Se1"), 1);
    EXPECT_EQ(manager->PlaySe("Se4"), 2);
    EXPECT_EQ(manager->PlaySe("Se2"), 3);
    // No frame has passed, so each channel still has its whole clip to go: 3, 1, 4 and 2 s.
    // Channel 1 has the least left and gives way.
    EXPECT_EQ(manager->PlaySe("Se5"), 1);
    EXPECT_EQ(Se(1).ClipName(), "Se5");
    EXPECT_EQ(manager->PlaySe("Se4"), 2) << "a playing name restarts on its own channel";
    // The replaced channel must release its clip, or the cache could not unload Se1 later.
    EXPECT_EQ(manager->GetClipManager()->Find("Se1")->referenceCount, 0);
}

TEST_F(SoundFixture, AllChannelsLoopingPlaysNothing) {
    LoadAll({"Se1", "Se2", "Se3", "Se4", "Se5"});
    // A loop has no end, so none of these channels can be the one that ends first and there is
    // nothing to replace.
    for (const char* name : {"Se1", "Se2", "Se3", "Se4"}) manager->PlaySe(name, 0.0f, true);
    // The literal fixes the exact value that callers receive when no channel was found.
    EXPECT_EQ(manager->PlaySe("Se5"), -2147483647);
    for (int i = 0; i < 4; ++i) EXPECT_NE(Se(i).ClipName(), "Se5");
    manager->StopAllLoopSe();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Se(i).Busy());
}

TEST_F(SoundFixture, PlaySeIfLouderNeedsAnIdleOrQuieterChannel) {
    LoadAll({"Se1", "Se2"});
    // The last argument lets one name take several channels. Without it, a repeated Se1 would
    // restart on its own channel and leave three idle.
    for (int i = 0; i < 4; ++i) manager->PlaySe("Se1", -20.0f, true, false);
    EXPECT_EQ(manager->PlaySeIfLouder("Se2"), SoundManager::NoChannel) << "nothing plays Se2 more quietly";
    EXPECT_EQ(manager->PlaySeIfLouder("Se1", -30.0f), SoundManager::NoChannel) << "not louder than -20 dB";
    // -10 dB beats the -20 dB of all four channels, and the first of them is taken. The new sound
    // does not loop, so the channel's old loop flag must be reset.
    EXPECT_EQ(manager->PlaySeIfLouder("Se1", -10.0f), 0);
    EXPECT_FALSE(Se(0).Looping());
    // The tick after the stop leaves channel 1 idle, and an idle channel needs no comparison of
    // loudness.
    manager->StopSe(1);
    Step();
    EXPECT_EQ(manager->PlaySeIfLouder("Se2"), 1) << "an idle channel is taken";
}

TEST_F(SoundFixture, MasterFadeMovesLinearlyAndHoldsUntilSet) {
    // From 0 to -80 dB in 0.5 s is 160 dB/s, so 16 frames (0.25 s) reach -40. The next 32 go 0.25
    // s past the end, where the level must stay at -80.
    manager->FadeMasterVolume(-80.0f, 0.5f);
    Step(16);
    EXPECT_FLOAT_EQ(manager->MasterVolume(), -40.0f);
    Step(32);
    EXPECT_FLOAT_EQ(manager->MasterVolume(), -80.0f);
    // Setting a volume also ends any fade. The four extra frames would show a fade that was still
    // pulling the level away.
    manager->SetMasterVolume(-3.0f);
    Step(4);
    EXPECT_FLOAT_EQ(manager->MasterVolume(), -3.0f);
}

class SmallCacheFixture : public SoundFixture {
    void Configure(SoundManager& m) override { m.clipCacheSize = 2; }
};

TEST_F(SmallCacheFixture, UnloadsLeastRecentlyRequestedUnreferencedClips) {
    LoadAll({"Se1"});
    manager->PlaySe("Se1", 0.0f, true);  // referenced, and the oldest
    // One at a time: loaded together, whichever finished last would decide which one the cache
    // keeps (a clip still loading is never unloaded, so a later one may go first).
    for (const char* name : {"Se2", "Se3", "Se4"}) LoadAll({name});
    Step();
    const auto* cache = manager->GetClipManager();
    EXPECT_EQ(cache->Count(), 2);
    // Names are ranked from the latest request to the oldest. Se2 and Se3 go to meet the limit of
    // 2, while Se1 stays in spite of its rank because a channel still holds it.
    EXPECT_EQ(cache->RankedNames(), (std::vector<std::string>{"Se4", "Se1"}));

    // Stopping releases Se1, so from here its age counts. Once Se5 has loaded the ranking is Se5,
    // Se4, Se1, and the third is unloaded.
    manager->StopAllSe();
    manager->Preload("Se5", false);
    Step();
    EXPECT_NE(cache->Find("Se5"), nullptr) << "a clip still loading is kept";
    EXPECT_TRUE(manager->IsClipLoading("Se5"));
    LoadAll({"Se5"});
    Step();
    EXPECT_EQ(cache->RankedNames(), (std::vector<std::string>{"Se5", "Se4"}));
}

TEST_F(SoundFixture, UnloadUnusedKeepsOnlyHeldClips) {
    LoadAll({"Se1", "Se2"});
    manager->PlaySe("Se2", 0.0f, true);
    manager->UnloadUnused();
    EXPECT_EQ(manager->GetClipManager()->RankedNames(), std::vector<std::string>{"Se2"});
}

TEST_F(SoundFixture, ClipsThatCannotLoadKeepTheirErrorAndPlayNothing) {
    // One name has a file that is not a sound and the other has no file. Both must end in the same
    // state, with the same error text.
    for (const char* name : {"Broken", "DoesNotExist"}) {
        LogCapture log;
        LoadAll({name});
        const SoundManager::Clip* clip = manager->GetClipManager()->Find(name);
        ASSERT_NE(clip, nullptr) << name;
        ASSERT_TRUE(clip->Exception()) << name;
        EXPECT_EQ(*clip->Exception(), std::string("can't load asset name=") + name);
        EXPECT_GE(log.Count(Engine::LogType::Error, std::string("can't load asset name=") + name), 1) << name;

        // PlaySe still returns a channel for a failed clip. The tick lets that channel notice the
        // failure and let go, which brings the reference count back to 0.
        int channel = manager->PlaySe(name);
        Step();
        EXPECT_FALSE(Se(channel).Busy()) << name;
        manager->PlayBgm(name);
        Step();
        EXPECT_FALSE(manager->BgmPlaying()) << name;
        EXPECT_EQ(clip->referenceCount, 0) << name;
        // Unloading ends the life of the clip that the pointer above refers to, so afterwards the
        // name is looked up again.
        manager->UnloadUnused();
        EXPECT_EQ(manager->GetClipManager()->Find(name), nullptr) << "a failed clip unloads like any other";
    }
}

TEST_F(SoundFixture, RequestWhileLoadingStartsOnceLoaded) {
    // Nothing was preloaded, so this request starts the load itself. Until it is done the channel
    // is busy, and thus reserved, but not playing.
    int channel = manager->PlaySe("Se1");
    EXPECT_TRUE(Se(channel).Busy());
    EXPECT_FALSE(Se(channel).Playing());
    for (int i = 0; i < 500 && !Se(channel).Playing(); ++i) {
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(Se(channel).Playing());
    // The channel's own state and the audio source have to agree that sound is coming out.
    EXPECT_TRUE(Se(channel).Source()->isPlaying());
}

TEST_F(SoundFixture, ChannelIndicesOutOfRangeAreIgnored) {
    LoadAll({"Se1", "Se2", "Se3", "Se4"});
    // Looping keeps the four channels playing for the whole test, so a change in the playing flag
    // can come only from a call that hit one.
    for (const char* name : {"Se1", "Se2", "Se3", "Se4"}) manager->PlaySe(name, -3.0f, true);
    Step();
    struct State {
        bool playing;
        float pitch, fadedVolume, fadeSpeed;
        // Floats are compared exactly here, which works because untouched values must stay
        // identical.
        bool operator==(const State&) const = default;
    };
    auto states = [&] {
        std::vector<State> all;
        for (int i = 0; i < 4; ++i)
            all.push_back({Se(i).Playing(), Se(i).Source()->pitch, Se(i).FadedVolume(), Se(i).FadeSpeed()});
        return all;
    };
    const std::vector<State> before = states();
    for (State s : before) ASSERT_TRUE(s.playing);

    // Both neighbours of the valid range 0 to 3 are tried, and the two int extremes, where
    // arithmetic on the index could overflow.
    for (int index : {-1, 4, 99, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        manager->SetSePitch(index, 2.0f);
        manager->SetSeVolume(index, -10.0f);
        // A stop with a 1 s fade would leave a negative fade speed, which the recorded state
        // includes.
        manager->StopSe(index, 1.0f);
        Step();
        EXPECT_TRUE(states() == before) << "index " << index << " reached a channel";
    }
    // The same calls on the last channel in range do change it, so the check above can see them.
    manager->SetSePitch(3, 2.0f);
    manager->SetSeVolume(3, -10.0f);
    EXPECT_FLOAT_EQ(Se(3).Source()->pitch, 2.0f);
    EXPECT_FLOAT_EQ(Se(3).FadedVolume(), -10.0f);
    manager->StopSe(3, 1.0f);
    Step();
    EXPECT_LT(Se(3).FadeSpeed(), 0.0f) << "fading out";
}

TEST_F(SoundFixture, SoundPlayerPlaysOnEnableUnlessManual) {
    LoadAll({"Se1", "Se2"});
    Engine::GameObject* object = Engine::GameObject::Create("Player");
    // Adding the component to an active object would enable it at once, before it had any clip
    // names. It is filled in while inactive and then switched on.
    object->SetActive(false);
    auto* player = object->AddComponent<Norvik::HyperCasual::SoundPlayer>();
    player->clipNames = {"Se1", "Se2"};
    // Equal limits leave a random volume just one value, -6 dB. The clip is still chosen at
    // random, so the check below accepts both names.
    player->volumeMin = player->volumeMax = -6.0f;
    object->SetActive(true);
    EXPECT_TRUE(Se(0).ClipName() == "Se1" || Se(0).ClipName() == "Se2");
    EXPECT_FLOAT_EQ(Se(0).BaseVolume, -6.0f);

    manager->StopAllSe();
    object->SetActive(false);
    // In manual mode enabling plays nothing, but an explicit Play still gets a channel.
    player->manual = true;
    object->SetActive(true);
    EXPECT_FALSE(Se(0).Busy());
    EXPECT_GE(player->Play(), 0);
}

TEST_F(SoundFixture, DestroyingTheManagerClearsTheInstance) {
    LoadAll({"Se1"});
    // A looping sound is left running so that the manager is destroyed with a channel in use.
    manager->PlaySe("Se1", 0.0f, true);
    world.DestroyImmediate(manager->gameObject());
    EXPECT_EQ(SoundManager::Instance(), nullptr);
    // One more frame shows that nothing left in the world still ticks the destroyed manager. The
    // fixture's manager pointer is dangling by now and must not be used.
    Step();
}

}  // namespace
