/*
 * Turns one rectangle into at most one textured quad. The rectangle is first shrunk to the
 * sprite's aspect if asked, then cut down to the filled fraction, so the fill is measured on the
 * fitted picture and not on the full rectangle. Positions and texture coordinates are cut
 * together, which reveals the sprite instead of squeezing it.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/render/Texture.h"
#include "engine/resources/Fields.h"

namespace Engine {

ENGINE_COMPONENT(Image);

void Image::PopulateMesh(UiMeshBuilder& builder, const Rect& rect, const Color& finalColor, float) {
    glm::vec2 min = rect.min(), max = rect.max();
    if (preserveAspect && sprite && sprite->width > 0 && sprite->height > 0 && rect.width() > 0.0f &&
        rect.height() > 0.0f) {
        float spriteAspect = static_cast<float>(sprite->width) / static_cast<float>(sprite->height);
        glm::vec2 size = rect.size;
        // The side that is too long gives way: a square sprite in a 200 by 100 rectangle has 2 >
        // 1, so the width drops to 100, centred.
        if (size.x / size.y > spriteAspect) size.x = size.y * spriteAspect;
        else size.y = size.x / spriteAspect;
        min = rect.center() - size * 0.5f;
        max = min + size;
    }
    glm::vec2 uvMin{0.0f, 0.0f}, uvMax{1.0f, 1.0f};
    if (type == Type::Filled) {
        float amount = std::clamp(fillAmount, 0.0f, 1.0f);
        if (amount <= 0.0f) return;
        int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
        float length = (max[axis] - min[axis]) * amount;
        // Texture v runs downwards, so the bottom of the rectangle is v = 1.
        if (axis == 0) {
            if (fillOrigin == 0) {
                max.x = min.x + length;
                uvMax.x = amount;
            } else {
                min.x = max.x - length;
                uvMin.x = 1.0f - amount;
            }
        } else {
            // With amount 0.25 from the bottom, the lowest quarter stays and v runs from 0.75 to
            // 1.
            if (fillOrigin == 0) {
                max.y = min.y + length;
                uvMin.y = 1.0f - amount;
            } else {
                min.y = max.y - length;
                uvMax.y = amount;
            }
        }
    }
    builder.AddRect(min, max, uvMin, uvMax, finalColor, Batch());
}

void Image::Describe(Fields& f) {
    Graphic::Describe(f);
    f("sprite", sprite)("type", type)("preserveAspect", preserveAspect)("fillMethod", fillMethod)(
        "fillOrigin", fillOrigin)("fillAmount", fillAmount);
}

}  // namespace Engine
