#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"

namespace Engine {

class Texture2D;
class Material;

/// What the UI hands the renderer each frame: triangles in screen pixels (origin bottom-left),
/// grouped into batches that share a texture and material, in back-to-front order.
struct UiVertex {
    glm::vec2 position;  ///< pixels, origin bottom-left
    glm::vec2 uv;        ///< texture coordinates, v = 0 at the top row of the texture
    Color color;
};

struct UiBatch {
    const Texture2D* texture = nullptr;  ///< nullptr draws untextured (white)
    const Material* material = nullptr;  ///< nullptr uses the default UI material
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    bool alphaTexture = false;           ///< texture is coverage only (text): colour comes from vertices
};

struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<UiBatch> batches;

    void Clear() {
        vertices.clear();
        indices.clear();
        batches.clear();
    }
};

}  // namespace Engine
