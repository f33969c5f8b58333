/*
 * Checks audio clips at three levels: the sounds stored under Sounds/, WAV files the tests write
 * themselves, and asynchronous loads. The first two tests read the project's own resources and
 * measure the decoded samples. The others use a fixture that points resource lookups at a
 * temporary folder and collects logged errors, so each failed load can be matched to its message.
 * An asynchronous load completes only while the world runs frames, so those tests step frames
 * until the request is done.
 */
#include <algorithm>
#include <fstream>

#include "../resources/TempResources.h"
#include "AudioTestSupport.h"
#include "engine/resources/Resources.h"

namespace {

using Engine::AudioClip;
using Engine::Resources;

struct GeneratedClip {
    const char* path;
    float seconds;
    int channels;
};

// Scans for the largest magnitude and scales it so that a sample of -32768 gives exactly 1.0.
// Widening to int first matters because 32768 does not fit in 16 bits. A clip without samples
// gives 0.
float Peak(const AudioClip& clip) {
    int largest = 0;
    for (std::int16_t s : clip.data()) largest = std::max(largest, std::abs(static_cast<int>(s)));
    return static_cast<float>(largest) / 32768.0f;
}

TEST(AudioClipGenerated, EverySynthesisedClipLoadsWithItsLengthAndChannels) {
    // Only the first element has to name its type; the list's element type is deduced from it and
    // the remaining braces convert to it.
    for (GeneratedClip c : {GeneratedClip{"Sounds/BowRelease", 0.5f, 1}, {"Sounds/ArrowStick", 0.4f, 1},
                            {"Sounds/ArrowImpact", 0.4f, 1}, {"Sounds/ArrowReflect", 0.6f, 1},
                            {"Sounds/ArrowObstacleHit", 0.35f, 1}, {"Sounds/VoxelBreak", 0.55f, 1},
                            {"Sounds/ChunkBreak", 1.0f, 1}, {"Sounds/CannonLaunch", 0.8f, 1},
                            {"Sounds/CannonExplosion", 1.6f, 1}, {"Sounds/UiClick", 0.09f, 1},
                            {"Sounds/MusicLoop", 4.0f, 2},        {"Sounds/DrawCreak", 0.8f, 1},
                            {"Sounds/BowReleaseFast", 0.5f, 1},   {"Sounds/HitFlesh", 0.3f, 1},
                            {"Sounds/HitWood", 0.35f, 1},         {"Sounds/HitStone", 0.35f, 1},
                            {"Sounds/HitMetal", 0.7f, 1},         {"Sounds/HitMirror", 0.8f, 1},
                            {"Sounds/KnockOff", 0.4f, 1},         {"Sounds/Kill", 0.6f, 1},
                            {"Sounds/Clear", 1.6f, 1},            {"Sounds/Fail", 1.3f, 1}}) {
        std::vector<std::string> errors;
        auto clip = Resources::TryLoad<AudioClip>(c.path, errors);
        // ASSERT ends the whole test at the first clip that fails to load, since the checks below
        // dereference it. The error list may be empty, so it is tested before its first entry is
        // read.
        ASSERT_NE(clip, nullptr) << c.path << ": " << (errors.empty() ? "" : errors[0]);
        // At 22050 Hz the tolerance of 0.001 s is about 22 sample frames.
        EXPECT_NEAR(clip->length(), c.seconds, 0.001f) << c.path;
        EXPECT_EQ(clip->channels(), c.channels) << c.path;
        EXPECT_EQ(clip->frequency(), 22050) << c.path;
        EXPECT_EQ(clip->name(), std::filesystem::path(c.path).filename().string());
        // With 32768 as full scale, the two bounds put the loudest sample between 9831 and 31129.
        EXPECT_GT(Peak(*clip), 0.3f) << c.path << " is (nearly) silent";
        EXPECT_LT(Peak(*clip), 0.95f) << c.path << " reaches full scale";
    }
}

TEST(AudioClipGenerated, OneShotsStartAndEndAtSilenceAndTheMusicLoopHasNoSeam) {
    auto stick = Resources::Load<AudioClip>("Sounds/ArrowStick");
    ASSERT_NE(stick, nullptr);
    EXPECT_EQ(stick->data().front(), 0);
    EXPECT_EQ(stick->data().back(), 0);

    auto music = Resources::Load<AudioClip>("Sounds/MusicLoop");
    ASSERT_NE(music, nullptr);
    const auto& pcm = music->data();
    int largestStep = 0;
    // Samples of the two channels alternate, so the previous value of the same channel lies two
    // places back and the loop starts at 2. Comparing neighbours would measure the difference
    // between left and right instead.
    for (std::size_t i = 2; i < pcm.size(); ++i) largestStep = std::max(largestStep, std::abs(pcm[i] - pcm[i - 2]));
    for (int channel = 0; channel < 2; ++channel) {
        // Compares a channel's first sample with its last, the step heard when the loop wraps. It
        // is judged against the steepest step inside the music: with a largest step of 500, the
        // seam must stay below 50.
        int seam = std::abs(pcm[static_cast<std::size_t>(channel)] - pcm[pcm.size() - 2 + static_cast<std::size_t>(channel)]);
        EXPECT_LT(seam, largestStep / 10) << "channel " << channel << ": the end does not run into the start";
    }
}

struct AudioClipFiles : ::testing::Test {
    Engine::World world;
    Engine::Testing::TempResources files;
    Engine::Testing::LoggedErrors errors;
};

TEST_F(AudioClipFiles, DecodesWavThroughResources) {
    AudioTest::WriteSoundFile(files.root / "Sounds/Stereo.wav", 2, 0.25f);

    auto wav = Resources::Load<AudioClip>("Sounds/Stereo");
    ASSERT_NE(wav, nullptr) << errors.Joined();
    EXPECT_EQ(wav->channels(), 2);
    EXPECT_EQ(wav->frequency(), 22050);
    // samples() counts frames, not single values: 0.25 s * 22050 = 5512.5, which the writer
    // truncates to 5512, although the stereo data holds 11024 values.
    EXPECT_EQ(wav->samples(), 5512);
    EXPECT_GT(Peak(*wav), 0.2f);
}

TEST_F(AudioClipFiles, MissingOrCorruptClipsReportAnErrorNamingThemAndLoadNothing) {
    files.Write("Sounds/Garbage.wav", "RIFF\x10\0\0\0WAVEjunk that is no sound at all");
    files.Write("Sounds/Empty.ogg", "");
    // A length of zero gives a WAV file with a header and no samples, which must fail like a
    // damaged one.
    AudioTest::WriteSoundFile(files.root / "Sounds/Silent.wav", 1, 0.0f);
    for (const char* path : {"Sounds/Nowhere", "Sounds/Garbage", "Sounds/Empty", "Sounds/Silent"}) {
        // Cleared for each path, so the count of one below belongs to this load alone.
        errors.messages.clear();
        EXPECT_EQ(Resources::Load<AudioClip>(path), nullptr) << path;
        ASSERT_EQ(errors.messages.size(), 1u) << path << "\n" << errors.Joined();
        std::string name = std::filesystem::path(path).filename().string();
        EXPECT_NE(errors.messages[0].find(name), std::string::npos) << errors.messages[0];
    }

    std::string error;
    // Loading directly from a file returns the message through the string argument, and it too has
    // to name the file.
    EXPECT_EQ(AudioClip::LoadFromFile(files.root / "Sounds/Garbage.wav", error), nullptr);
    EXPECT_NE(error.find("Garbage.wav"), std::string::npos) << error;
}

TEST_F(AudioClipFiles, AsyncLoadIsNotReadyInTheFrameOfTheRequestAndPlaysOnceHandedOver) {
    AudioTest::WriteSoundFile(files.root / "Sounds/Async.wav", 1, 0.3f);
    auto request = Resources::LoadAsync<AudioClip>("Sounds/Async");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the worker has had time to decode
    // No frame has run since the request, so it must still be open even if decoding has finished.
    // Code that starts a load can therefore rely on nothing changing within the same frame.
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(request->asset(), nullptr);

    int frames = 0;
    // The limit of 500 frames makes a load that never completes fail the assertion below instead
    // of hanging the test.
    while (!request->isDone() && frames < 500) {
        world.Frame(0.02f);
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(request->isDone());
    EXPECT_GE(frames, 1);
    ASSERT_NE(request->asset(), nullptr) << errors.Joined();
    EXPECT_EQ(request->asset()->samples(), 6615);

    auto* source = world.CreateObject("Speaker")->AddComponent<Engine::AudioSource>();
    source->clip = request->asset();
    source->Play();
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioClipFiles, FailedAsyncLoadCompletesEmptyWithOneError) {
    files.Write("Sounds/Broken.wav", "not a sound");
    auto request = Resources::LoadAsync<AudioClip>("Sounds/Broken");
    for (int i = 0; i < 500 && !request->isDone(); ++i) {
        world.Frame(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->asset(), nullptr);
    // A failed request still becomes done, with a null asset, so callers must check both. The
    // count also shows that the frames spent waiting did not repeat the error.
    ASSERT_EQ(errors.messages.size(), 1u) << errors.Joined();
    EXPECT_NE(errors.messages[0].find("Broken.wav"), std::string::npos) << errors.messages[0];
}

}  // namespace
