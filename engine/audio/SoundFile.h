#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/WavFile.h"

namespace Engine {

/// The sound file extensions this platform's clip loader reads, in the order they are tried. The
/// desktop reads the WAVE files the build bakes; the browser build ships compressed sounds that
/// the browser decodes (engine/audio/web/SoundFile.cpp).
std::vector<std::string> SoundFileExtensions();

/// Reads a sound file of one of those formats as 16-bit PCM. False with `error` saying what is
/// wrong (the caller names the file); at most `maxFrames` frames are accepted.
bool ReadSoundFile(const std::filesystem::path& file, WavSound& sound, std::string& error, std::int64_t maxFrames);

}  // namespace Engine
