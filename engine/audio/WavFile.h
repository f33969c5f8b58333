#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Engine {

/// 16-bit PCM sound as a RIFF WAVE file holds it: interleaved frames, mono or stereo.
struct WavSound {
    int channels = 1;
    int sampleRate = 0;                 ///< frames per second
    std::vector<std::int16_t> samples;  ///< frames × channels values
};

/// Reads a WAVE file of 16-bit PCM (plain or extensible header; other chunks are skipped). A data
/// chunk that runs past the end of the file keeps the whole frames that are there. False with
/// `error` saying what is wrong; at most `maxFrames` frames are accepted.
bool ReadWav(const std::filesystem::path& file, WavSound& sound, std::string& error, std::int64_t maxFrames);

/// Writes `sound` as a plain 16-bit PCM WAVE file. False with `error` set when it cannot.
bool WriteWav(const std::filesystem::path& file, const WavSound& sound, std::string& error);

}  // namespace Engine
