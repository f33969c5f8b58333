#pragma once

#include <array>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/Rect.h"

namespace Engine {

/// Where a UI element sits: a rectangle in its parent's rectangle, beside the object's
/// `Transform`, which still supplies the local rotation and scale. Lengths are canvas units; a
/// root `Canvas` maps them to screen pixels (origin bottom-left) by its scale factor.
///
/// The rectangle's size is the parent's size times (`anchorMax` − `anchorMin`) plus `sizeDelta`.
/// Its pivot lies `anchoredPosition` away from the anchor reference point, the point between the
/// anchors that the pivot picks (the anchor itself when both anchors coincide).
class RectTransform final : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};          ///< lower-left anchor, fraction of the parent rectangle
    glm::vec2 anchorMax{0.5f, 0.5f};          ///< upper-right anchor, fraction of the parent rectangle
    glm::vec2 anchoredPosition{0.0f, 0.0f};   ///< pivot offset from the anchor reference point, canvas units
    glm::vec2 sizeDelta{100.0f, 100.0f};      ///< size beyond the anchors' span, canvas units
    glm::vec2 pivot{0.5f, 0.5f};              ///< the point that is placed and rotated about, fraction of the rectangle

    enum class Axis { Horizontal, Vertical };

    /// The rectangle in its own local space (origin at the pivot), canvas units.
    Rect rect() const;
    /// The four corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
    std::array<glm::vec2, 4> GetWorldCorners() const;
    /// Screen-pixel bounds of the corners (exact when nothing above is rotated).
    Rect WorldRect() const;
    /// The pivot in screen pixels.
    glm::vec2 ScreenPosition() const;

    /// Lower-left and upper-right corner offsets from their anchors, canvas units.
    glm::vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
    glm::vec2 offsetMax() const { return anchoredPosition + sizeDelta * (glm::vec2(1.0f) - pivot); }
    void SetOffsetMin(glm::vec2 value);
    void SetOffsetMax(glm::vec2 value);
    /// Makes the rectangle `size` long on one axis, keeping the anchors and the pivot in place.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    void Describe(Fields& f) override;

    /// How one object of a UI tree maps to the screen.
    struct Layout {
        glm::mat4 localToScreen{1.0f};  ///< local space (origin at the pivot) to screen pixels
        Rect rect;                      ///< the rectangle in local space
    };
    /// The layout of any object: a root canvas fills the screen; an object with a RectTransform
    /// is placed in its parent's rectangle; a plain object sits at its Transform's local position
    /// with an empty rectangle; above everything, the screen itself is the parent.
    static Layout ComputeLayout(const Transform* transform);
    /// The layout of a child given its parent's, without walking up again.
    static Layout ChildLayout(const Transform* child, const Layout& parent);
    /// The layout of a child that is not a root canvas, given its RectTransform (or nullptr).
    static Layout PlaceChild(const Transform* child, const RectTransform* rect, const Layout& parent);
    /// The screen as a parent: pixels, origin bottom-left.
    static Layout ScreenLayout();
};

}  // namespace Engine
