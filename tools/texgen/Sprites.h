#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace Texgen {

/// A square RGBA8 image, rows from the top.
struct Image {
    int size = 0;
    std::vector<std::uint8_t> rgba;
};

/// One sprite the generator knows: its file name and how to draw it.
struct Sprite {
    std::string_view name;
    Image (*draw)();
};

/// SoftDot: a white disc whose alpha falls smoothly to nothing at the rim (dots, trails, fire).
/// Smoke: a softer, slightly lumpy puff. Spark: a small hot core in a faint halo.
const std::vector<Sprite>& Sprites();

}  // namespace Texgen
