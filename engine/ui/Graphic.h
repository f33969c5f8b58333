#pragma once

#include <memory>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/ui/Rect.h"
#include "engine/ui/UiMeshBuilder.h"

namespace Engine {

class Canvas;
class Material;
class RectTransform;
class Texture2D;

/// Base of everything a canvas draws. Drawn when the component is enabled, its object is active
/// and its final alpha is above 0; hit by the canvas's raycast when `raycastTarget` is set,
/// whatever its alpha (an invisible graphic can still catch presses).
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;           ///< the canvas's raycast may hit it
    std::shared_ptr<Material> material;  ///< none draws with the default UI material

    /// Multiplied into `color` when drawn; widgets use it for their press tint so that `color`
    /// stays the owner's. Not serialised.
    Color tintColor = Color::White();

    RectTransform* rectTransform() const;
    /// The root canvas this graphic is drawn by, or nullptr.
    Canvas* canvas() const;

    /// The texture the quads sample; nullptr draws untextured (white).
    virtual const Texture2D* mainTexture() const { return nullptr; }
    /// Texture is coverage only; colour comes from the vertices.
    virtual bool alphaTexture() const { return false; }
    /// Whether a point of the local space (origin at the pivot) hits this graphic.
    virtual bool IsRaycastLocationValid(glm::vec2 localPoint, const Rect& rect) const { return rect.Contains(localPoint); }
    /// Writes the quads for `rect` (local space) in `finalColor` (colour, tint and group alpha
    /// applied). `pixelsPerUnit` is how many screen pixels one canvas unit covers here.
    virtual void PopulateMesh(UiMeshBuilder& builder, const Rect& rect, const Color& finalColor, float pixelsPerUnit) = 0;

    UiMeshBuilder::BatchKey Batch() const;

    void Describe(Fields& f) override;
};

/// The component as a graphic, or nullptr. Every UI object carries a Transform and most a
/// RectTransform; ruling them out by exact type first spares the cast on the per-pointer walk.
Graphic* AsGraphic(Component* component);

}  // namespace Engine
