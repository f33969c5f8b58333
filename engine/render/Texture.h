#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/Resources.h"

namespace Engine {

/// A 2D image in CPU memory (RGBA8, rows from the top). The renderer uploads it on first use and
/// again whenever `version` changes, so code that edits pixels (the text atlas) bumps it.
class Texture2D {
public:
    Texture2D() = default;
    Texture2D(int width, int height, std::vector<std::uint8_t> rgba = {});
    // A copy is a different texture to the GPU cache.
    Texture2D(const Texture2D& other);
    Texture2D& operator=(const Texture2D& other);
    Texture2D(Texture2D&&) noexcept = default;
    Texture2D& operator=(Texture2D&&) noexcept = default;

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  ///< width * height * 4 bytes
    std::string name;
    bool linearFilter = true;
    bool repeat = true;                ///< wrap mode: repeat, else clamp to edge
    unsigned version = 1;

    /// Identifies this texture in the renderer's GPU cache; never reused within a run.
    std::uint64_t uid() const { return id; }

    /// RGBA of pixel (x, y), y counted from the top row.
    const std::uint8_t* PixelAt(int x, int y) const {
        return pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    }

    /// A 1x1 opaque white texture, the default for untextured UI and materials.
    static const Texture2D& White();
    /// A 1x1 magenta texture, what a texture that failed to load draws as.
    static const Texture2D& Missing();

private:
    static std::uint64_t NextId();
    std::uint64_t id = NextId();
};

/// Images (PNG, JPEG, TGA) decoded to RGBA8, rows from the top.
template <>
struct ResourceLoader<Texture2D> {
    static constexpr bool threadSafe = true;
    static std::vector<std::string> Extensions() { return {".png", ".jpg", ".jpeg", ".tga"}; }
    static std::shared_ptr<Texture2D> Load(const std::filesystem::path& file, std::string& error);
};

}  // namespace Engine
