/*
 * Holds the identity and copy rules of CPU textures: a copy draws its own id, while assignment
 * keeps the target's id and moves its version on, and the shared fallback images are built on
 * first use.
 */
#include "engine/render/Texture.h"

#include <atomic>

namespace Engine {

std::uint64_t Texture2D::NextId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

Texture2D::Texture2D(int w, int h, std::vector<std::uint8_t> rgba) : width(w), height(h), pixels(std::move(rgba)) {
    if (pixels.empty()) pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 255);
}

Texture2D::Texture2D(const Texture2D& other)
    : width(other.width), height(other.height), pixels(other.pixels), name(other.name),
      linearFilter(other.linearFilter), repeat(other.repeat), version(other.version) {}

Texture2D& Texture2D::operator=(const Texture2D& other) {
    if (this == &other) return *this;
    width = other.width;
    height = other.height;
    pixels = other.pixels;
    name = other.name;
    linearFilter = other.linearFilter;
    repeat = other.repeat;
    // The id stays the same here, so the changed version is what tells the renderer to upload the
    // new pixels; copying other.version could leave the number unchanged.
    ++version;
    return *this;
}

const Texture2D& Texture2D::White() {
    static const Texture2D white = [] {
        Texture2D t(1, 1);
        t.name = "white";
        return t;
    }();
    return white;
}

const Texture2D& Texture2D::Missing() {
    static const Texture2D missing = [] {
        Texture2D t(1, 1, {255, 0, 255, 255});
        t.name = "missing";
        t.linearFilter = false;
        return t;
    }();
    return missing;
}

}  // namespace Engine
