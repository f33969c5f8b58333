#pragma once

#include <array>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/ui/UiDrawList.h"

namespace Engine {

/// Appends quads to a draw list in screen pixels. Consecutive quads with the same texture,
/// material and coverage flag share one batch.
class UiMeshBuilder {
public:
    explicit UiMeshBuilder(UiDrawList& list) : list(list) {}

    /// Local space (canvas units, origin at the element's pivot) to screen pixels for the quads
    /// that follow.
    void SetTransform(const glm::mat4& localToScreen) { transform = localToScreen; }

    struct BatchKey {
        const Texture2D* texture = nullptr;
        const Material* material = nullptr;
        bool alphaTexture = false;
    };
    /// Corners and their texture coordinates in the order bottom-left, top-left, top-right,
    /// bottom-right; v = 0 is the top row of the texture.
    void AddQuad(const std::array<glm::vec2, 4>& corners, const std::array<glm::vec2, 4>& uvs, const Color& color,
                 const BatchKey& key);
    /// An axis-aligned quad over `min`..`max` showing the texture region `uvMin`..`uvMax`
    /// (uvMin is the top-left of the region).
    void AddRect(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, const Color& color,
                 const BatchKey& key);

    UiDrawList& list;

private:
    glm::mat4 transform{1.0f};
};

}  // namespace Engine
