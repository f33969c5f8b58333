/*
 * Transforms quads to screen pixels and appends their vertices, indices and batch ranges to the
 * draw list.
 */
#include "engine/ui/UiMeshBuilder.h"

namespace Engine {

void UiMeshBuilder::AddQuad(const std::array<glm::vec2, 4>& corners, const std::array<glm::vec2, 4>& uvs,
                            const Color& color, const BatchKey& key) {
    // Only the last batch is compared; joining an earlier one would draw this quad beneath those
    // added since.
    if (list.batches.empty() || list.batches.back().texture != key.texture ||
        list.batches.back().material != key.material || list.batches.back().alphaTexture != key.alphaTexture) {
        UiBatch batch;
        batch.texture = key.texture;
        batch.material = key.material;
        batch.alphaTexture = key.alphaTexture;
        batch.firstIndex = static_cast<std::uint32_t>(list.indices.size());
        list.batches.push_back(batch);
    }
    auto base = static_cast<std::uint32_t>(list.vertices.size());
    for (int i = 0; i < 4; ++i) {
        glm::vec4 p = transform * glm::vec4(corners[static_cast<std::size_t>(i)], 0.0f, 1.0f);
        list.vertices.push_back(UiVertex{{p.x, p.y}, uvs[static_cast<std::size_t>(i)], color});
    }
    // Two triangles share the diagonal from corner 0 to 2. With base 4 this adds 4, 5, 6, 4, 6, 7.
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) list.indices.push_back(base + i);
    list.batches.back().indexCount += 6;
}

void UiMeshBuilder::AddRect(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, const Color& color,
                            const BatchKey& key) {
    // y grows upwards but v downwards, so the bottom corners take uvMax.y.
    AddQuad({glm::vec2{min.x, min.y}, {min.x, max.y}, {max.x, max.y}, {max.x, min.y}},
            {glm::vec2{uvMin.x, uvMax.y}, {uvMin.x, uvMin.y}, {uvMax.x, uvMin.y}, {uvMax.x, uvMax.y}}, color, key);
}

}  // namespace Engine
