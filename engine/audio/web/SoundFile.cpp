#include "engine/audio/SoundFile.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>

#include "engine/core/Log.h"

namespace Engine {

namespace {

enum class Decoded { Sound = 0, Failed = 1, NoDecoder = 2, Unknown = 3 };
constexpr int kSilentRate = 48000;  ///< for a failed stream whose header gives none

// The page decodes every packed ".ogg" while it loads (engine/audio/web/SoundDecoder.js) and
// keeps the result by absolute file name: interleaved 16-bit PCM, or why it failed together
// with the stream's channels, rate and frames.
// clang-format off

/// The decoded sound's frames, channels and rate; for a failure a malloc'ed reason in *error.
EM_JS(int, brakefin_decoded_sound, (const char* name, int* frames, int* channels, int* rate, char** error), {
    var sound = Module.decodedSounds && Module.decodedSounds[UTF8ToString(name)];
    if (!sound) return 3;
    HEAP32[frames >> 2] = sound.frames;
    HEAP32[channels >> 2] = sound.channels;
    HEAP32[rate >> 2] = sound.rate;
    if (sound.pcm) return 0;
    var size = lengthBytesUTF8(sound.error) + 1;
    var text = _malloc(size);
    stringToUTF8(sound.error, text, size);
    HEAP32[error >> 2] = text;
    return sound.noDecoder ? 2 : 1;
});

/// Copies the decoded sound's samples to `out`, which holds frames × channels of them.
EM_JS(void, brakefin_copy_decoded_sound, (const char* name, std::int16_t* out), {
    HEAP16.set(Module.decodedSounds[UTF8ToString(name)].pcm, out >> 1);
});
// clang-format on

/// A sound the browser could not decode plays silent for its own length, so nothing that waits
/// for it changes (an instant, when the stream does not say how long it is); the failure is
/// logged once per file.
void MakeSilent(const std::string& name, const std::string& reason, Decoded status, WavSound& sound) {
    static bool toldNoDecoder = false;
    static std::set<std::string> told;
    if (status == Decoded::NoDecoder) {
        if (!toldNoDecoder) Log::Warning("Audio: " + reason + "; every sound plays silent");
        toldNoDecoder = true;
    } else if (told.insert(name).second) {
        Log::Error(name + ": cannot decode the sound (" + reason + "); it plays silent");
    }
    if (sound.channels < 1 || sound.channels > 2) sound.channels = 1;
    if (sound.sampleRate <= 0) sound.sampleRate = kSilentRate;
    sound.samples.assign(std::max<std::size_t>(sound.samples.size(), static_cast<std::size_t>(sound.channels)), 0);
}

bool ReadDecodedSound(const std::filesystem::path& file, WavSound& sound, std::string& error, std::int64_t maxFrames) {
    const std::string name = std::filesystem::absolute(file).lexically_normal().string();
    int frames = 0, channels = 0, rate = 0;
    char* reason = nullptr;
    const auto status = static_cast<Decoded>(brakefin_decoded_sound(name.c_str(), &frames, &channels, &rate, &reason));
    std::unique_ptr<char, decltype(&std::free)> ownedReason(reason, &std::free);
    if (status == Decoded::Unknown) {
        error = "the page did not decode this sound while loading (only packed .ogg files are)";
        return false;
    }
    // A failed stream's declared length only sizes its silence; an implausible one gives an instant.
    if (status != Decoded::Sound && (frames < 0 || frames > maxFrames)) frames = 0;
    if (frames < 0 || frames > maxFrames) {
        error = std::to_string(frames) + " frames, more than the " + std::to_string(maxFrames) + " a sound may hold";
        return false;
    }
    sound.channels = channels;
    sound.sampleRate = rate;
    sound.samples.assign(static_cast<std::size_t>(frames) * static_cast<std::size_t>(std::max(channels, 0)), 0);
    if (status != Decoded::Sound) MakeSilent(name, ownedReason ? ownedReason.get() : "not decoded", status, sound);
    else if (!sound.samples.empty()) brakefin_copy_decoded_sound(name.c_str(), sound.samples.data());
    return true;
}

}  // namespace

std::vector<std::string> SoundFileExtensions() { return {".ogg", ".wav"}; }

bool ReadSoundFile(const std::filesystem::path& file, WavSound& sound, std::string& error, std::int64_t maxFrames) {
    if (file.extension() == ".ogg") return ReadDecodedSound(file, sound, error, maxFrames);
    return ReadWav(file, sound, error, maxFrames);
}

}  // namespace Engine
