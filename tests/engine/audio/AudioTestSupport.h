#pragma once

// Shared by the audio tests: a headless world on the real OpenAL device (the null output in CI),
// clips made in memory or written as real files, and a frame loop that also lets real time pass,
// because OpenAL plays on its own clock.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "../core/CoreTestSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/WavFile.h"
#include "engine/core/World.h"

namespace AudioTest {

/// A soft sine of `seconds`.
inline std::shared_ptr<const Engine::AudioClip> Tone(float seconds, int channels = 1, int frequency = 22050) {
    int frames = static_cast<int>(std::lround(seconds * static_cast<float>(frequency)));
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(frames * channels));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            pcm[static_cast<std::size_t>(f * channels + c)] =
                static_cast<std::int16_t>(8000.0 * std::sin(2.0 * 3.14159265 * 440.0 * f / frequency));
    return std::make_shared<Engine::AudioClip>("Tone", channels, frequency, std::move(pcm));
}

/// Writes a 16-bit PCM WAV file of a soft sine at 22050 Hz, as the sound tool would.
inline void WriteSoundFile(const std::filesystem::path& file, int channels, float seconds) {
    std::filesystem::create_directories(file.parent_path());
    Engine::WavSound sound{channels, 22050, {}};
    int frames = static_cast<int>(seconds * 22050.0f);
    sound.samples.resize(static_cast<std::size_t>(frames * channels));
    for (std::size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] = static_cast<std::int16_t>(std::lround(0.3f * std::sin(0.05f * static_cast<float>(i)) * 32767.0f));
    std::string error;
    ASSERT_TRUE(Engine::WriteWav(file, sound, error)) << error;
}

/// A fresh world per test; whatever a test does to the device or the listener is undone after.
class AudioFixture : public ::testing::Test {
protected:
    Engine::World world;
    CoreTest::LogCapture log;

    void TearDown() override {
        Engine::AudioListener::SetPause(false);
        Engine::AudioListener::SetVolume(1.0f);
        if (deviceChanged) {
            Engine::AudioDevice::SetOutputDevice("");
            Engine::AudioDevice::Reset();
        }
    }

    void UseMissingDevice() {
        deviceChanged = true;
        Engine::AudioDevice::SetOutputDevice("Brakefin test: no such output");
        Engine::AudioDevice::Reset();
    }

    Engine::AudioSource* MakeSource(std::shared_ptr<const Engine::AudioClip> clip, bool loop = false) {
        auto* source = world.CreateObject("Speaker")->AddComponent<Engine::AudioSource>();
        source->clip = std::move(clip);
        source->loop = loop;
        return source;
    }

    /// One frame after `milliseconds` of real time.
    void Wait(int milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        world.Frame(0.02f);
    }

    /// Frames (5 ms of real time each) until `done` holds; false after `seconds`.
    template <class F>
    bool RunUntil(F done, float seconds = 3.0f) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<float>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            Wait(5);
            if (done()) return true;
        }
        return false;
    }

    int CountObjects(const std::string& name) {
        int n = 0;
        world.VisitObjects([&](Engine::GameObject* o) { n += o->name == name; return true; }, true);
        return n;
    }

private:
    bool deviceChanged = false;
};

}  // namespace AudioTest
