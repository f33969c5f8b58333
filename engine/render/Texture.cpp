#include "engine/render/Texture.h"

namespace Engine {

Texture2D::Texture2D(int w, int h, std::vector<std::uint8_t> rgba) : width(w), height(h), pixels(std::move(rgba)) {
    if (pixels.empty()) pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 255);
}

const Texture2D& Texture2D::White() {
    static const Texture2D white = [] {
        Texture2D t(1, 1);
        t.name = "white";
        return t;
    }();
    return white;
}

}  // namespace Engine
