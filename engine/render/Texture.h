#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

/// A 2D image in CPU memory (RGBA8, rows from the top). The renderer uploads it on first use and
/// again whenever `version` changes, so code that edits pixels (the text atlas) bumps it.
class Texture2D {
public:
    Texture2D() = default;
    Texture2D(int width, int height, std::vector<std::uint8_t> rgba = {});

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  ///< width * height * 4 bytes
    std::string name;
    bool linearFilter = true;
    unsigned version = 1;

    /// A 1x1 opaque white texture, the default for untextured UI and materials.
    static const Texture2D& White();
};

}  // namespace Engine
