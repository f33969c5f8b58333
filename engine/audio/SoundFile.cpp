/*
 * Offers only WAVE files and passes each read to `ReadWav`, whatever the file's extension.
 */
#include "engine/audio/SoundFile.h"

namespace Engine {

std::vector<std::string> SoundFileExtensions() { return {".wav"}; }

bool ReadSoundFile(const std::filesystem::path& file, WavSound& sound, std::string& error, std::int64_t maxFrames) {
    return ReadWav(file, sound, error, maxFrames);
}

}  // namespace Engine
