#pragma once

#include <memory>

#include "engine/core/Enum.h"
#include "engine/ui/Graphic.h"

namespace Engine {

/// A rectangle filled with a texture (or plain colour without one), tinted by `color`.
class Image final : public Graphic {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical };

    std::shared_ptr<const Texture2D> sprite;  ///< none draws plain colour
    Type type = Type::Simple;
    bool preserveAspect = false;              ///< fit the sprite's aspect inside the rectangle
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;                       ///< 0 fills from the left (bottom), 1 from the right (top)
    float fillAmount = 1.0f;                  ///< shown fraction for `Filled`, 0..1

    const Texture2D* mainTexture() const override { return sprite.get(); }
    void PopulateMesh(UiMeshBuilder& builder, const Rect& rect, const Color& finalColor, float pixelsPerUnit) override;

    void Describe(Fields& f) override;
};

}  // namespace Engine

ENGINE_ENUM(Engine::Image::Type, {Engine::Image::Type::Simple, "Simple"}, {Engine::Image::Type::Filled, "Filled"});
ENGINE_ENUM(Engine::Image::FillMethod, {Engine::Image::FillMethod::Horizontal, "Horizontal"},
            {Engine::Image::FillMethod::Vertical, "Vertical"});
