// sfx: synthesises the game's sound clips as 16-bit WAV files.
//
//   sfx OUTPUT_DIR NAME...
//
// Writes OUTPUT_DIR/NAME.wav for each NAME (all known sounds without names). Runs at build time,
// so no recorded audio is kept in the repository; the output is the same on every run.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "Dsp.h"
#include "Recipes.h"
#include "engine/audio/WavFile.h"

namespace {

const Sfx::Recipe* Find(std::string_view name) {
    for (const Sfx::Recipe& recipe : Sfx::Recipes())
        if (recipe.name == name) return &recipe;
    return nullptr;
}

std::vector<std::int16_t> ToPcm16(const Sfx::Sound& sound) {
    std::vector<std::int16_t> pcm(sound.samples.size());
    std::transform(sound.samples.begin(), sound.samples.end(), pcm.begin(), [](float s) {
        return static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    });
    return pcm;
}

/// Writes next to the target and renames, so an interrupted build never leaves half a file.
bool WriteWav(const std::filesystem::path& file, const Sfx::Sound& sound, std::string& error) {
    std::filesystem::path partial = file;
    partial += ".partial";
    Engine::WavSound wav{sound.channels, Sfx::kSampleRate, ToPcm16(sound)};
    bool complete = Engine::WriteWav(partial, wav, error);
    std::error_code ec;
    if (complete) std::filesystem::rename(partial, file, ec);
    if (complete && ec) error = ec.message();
    if (!complete || ec) std::filesystem::remove(partial, ec);
    return error.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: sfx OUTPUT_DIR [NAME...]\n";
        return 2;
    }
    std::filesystem::path outputDir = argv[1];
    std::vector<const Sfx::Recipe*> wanted;
    for (int i = 2; i < argc; ++i) {
        const Sfx::Recipe* recipe = Find(argv[i]);
        if (!recipe) {
            std::cerr << "sfx: unknown sound '" << argv[i] << "'; known:";
            for (const Sfx::Recipe& known : Sfx::Recipes()) std::cerr << " " << known.name;
            std::cerr << "\n";
            return 1;
        }
        wanted.push_back(recipe);
    }
    if (wanted.empty())
        for (const Sfx::Recipe& recipe : Sfx::Recipes()) wanted.push_back(&recipe);

    std::error_code ec;
    std::filesystem::create_directories(outputDir, ec);
    if (ec) {
        std::cerr << "sfx: cannot create " << outputDir << ": " << ec.message() << "\n";
        return 1;
    }
    for (const Sfx::Recipe* recipe : wanted) {
        Sfx::Rng rng = Sfx::Rng::ForName(recipe->name);
        Sfx::Sound sound = recipe->make(rng);
        std::filesystem::path file = outputDir / (std::string(recipe->name) + ".wav");
        std::string error;
        if (!WriteWav(file, sound, error)) {
            std::cerr << "sfx: cannot write " << file << ": " << error << "\n";
            return 1;
        }
    }
    return 0;
}
