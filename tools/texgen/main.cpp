// texgen: draws the game's particle sprites as PNG files.
//
//   texgen OUTPUT_DIR NAME...
//
// Writes OUTPUT_DIR/NAME.png for each NAME (every known sprite without names). Runs at build time,
// so no image is kept in the repository; the output is the same on every run.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

#include "Sprites.h"

namespace {

const Texgen::Sprite* Find(const std::string& name) {
    for (const Texgen::Sprite& sprite : Texgen::Sprites())
        if (sprite.name == name) return &sprite;
    return nullptr;
}

/// Writes next to the target and renames, so an interrupted build never leaves half a file.
bool WritePng(const std::filesystem::path& file, const Texgen::Image& image) {
    std::filesystem::path partial = file;
    partial += ".partial";
    if (!stbi_write_png(partial.c_str(), image.size, image.size, 4, image.rgba.data(), image.size * 4)) return false;
    std::error_code ec;
    std::filesystem::rename(partial, file, ec);
    if (ec) std::filesystem::remove(partial, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: texgen OUTPUT_DIR [NAME...]\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::vector<std::string> names(argv + 2, argv + argc);
    if (names.empty())
        for (const Texgen::Sprite& sprite : Texgen::Sprites()) names.emplace_back(sprite.name);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (const std::string& name : names) {
        const Texgen::Sprite* sprite = Find(name);
        if (!sprite) {
            std::fprintf(stderr, "texgen: no sprite named %s\n", name.c_str());
            return 1;
        }
        if (!WritePng(dir / (name + ".png"), sprite->draw())) {
            std::fprintf(stderr, "texgen: cannot write %s\n", (dir / (name + ".png")).c_str());
            return 1;
        }
    }
    return 0;
}
