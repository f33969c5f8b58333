#pragma once

#include <typeinfo>

#include <glm/glm.hpp>

#include "engine/core/Enum.h"
#include "engine/ui/BaseRaycaster.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

class Graphic;

enum class CanvasScaleMode {
    ConstantPixelSize,    ///< one canvas unit is `scaleFactor` pixels
    ScaleWithScreenSize,  ///< the canvas keeps `referenceResolution`'s proportions on every screen
};

/// Which screen length a `ScaleWithScreenSize` canvas follows.
enum class CanvasScreenMatchMode {
    MatchWidthOrHeight,  ///< blends the width and height ratios by `matchWidthOrHeight`
    ShortSide,           ///< the screen's short side against the reference's: the same layout size
                         ///< in portrait and landscape
};

/// A screen-space overlay that draws the graphics below it, over the 3D image, and is the
/// raycaster for them: presses hit its raycast-target graphics top-most first. Root canvases
/// (no canvas above) cover the whole screen; a canvas below another is part of that one.
/// Root canvases draw in `sortingOrder`, then in hierarchy order; within a canvas, graphics
/// draw in hierarchy order, later ones on top.
class Canvas final : public BaseRaycaster {
public:
    int sortingOrder = 0;                                   ///< higher draws on top and is raycast first
    CanvasScaleMode uiScaleMode = CanvasScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;                               ///< pixels per canvas unit at constant pixel size
    glm::vec2 referenceResolution{800.0f, 600.0f};          ///< the layout's design size, canvas units
    float matchWidthOrHeight = 0.0f;                        ///< 0 follows the width, 1 the height, between blends
    CanvasScreenMatchMode screenMatchMode = CanvasScreenMatchMode::MatchWidthOrHeight;

    /// Pixels per canvas unit on the current screen.
    float ScaleFactor() const;
    /// Pixels per canvas unit on a screen of this size.
    float ScaleFactorFor(glm::vec2 screenSize) const;
    bool isRootCanvas() const;
    /// The top-most canvas at or above this one.
    Canvas* rootCanvas() const;

    int sortOrderPriority() const override { return rootCanvas()->sortingOrder; }
    void Raycast(PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) override;

    /// Walks the active subtree of this canvas in hierarchy order, calling
    /// `visit(object, layout, groupState)` for each object; a root canvas starts from the screen.
    template <class F>
    void VisitTree(F&& visit) const;

    void Awake() override;
    void OnEnable() override;
    void Describe(Fields& f) override;

private:
    template <class F>
    static void VisitNode(const Transform* node, const RectTransform::Layout& parent, const CanvasGroupState& groups,
                          F& visit);
};

template <class F>
void Canvas::VisitTree(F&& visit) const {
    const Transform* self = transform();
    if (!gameObject()->activeInHierarchy()) return;
    RectTransform::Layout parent =
        self->parent() ? RectTransform::ComputeLayout(self->parent()) : RectTransform::ScreenLayout();
    CanvasGroupState groups = self->parent() ? CanvasGroupState::At(self->parent()->gameObject()) : CanvasGroupState{};
    RectTransform::Layout layout = RectTransform::ChildLayout(self, parent);
    CanvasGroupState state = groups.Through(gameObject());
    visit(gameObject(), layout, state);
    for (const Transform* child : self->Children()) VisitNode(child, layout, state, visit);
}

template <class F>
void Canvas::VisitNode(const Transform* node, const RectTransform::Layout& parent, const CanvasGroupState& groups,
                       F& visit) {
    const GameObject* object = node->gameObject();
    if (!object->activeInHierarchy()) return;
    // Below the root nothing is a root canvas, and both looked-up types are final, so one pass
    // of exact type checks replaces the casts of GetComponent (this walk runs per pointer).
    const RectTransform* rect = nullptr;
    bool hasGroup = false;
    for (const auto& c : object->Components()) {
        const Component& component = *c;  // named, so typeid reads no expression with effects
        const std::type_info& type = typeid(component);
        if (type == typeid(RectTransform) && !rect && !c->IsMarkedForDestroy()) rect = static_cast<const RectTransform*>(c.get());
        else if (type == typeid(CanvasGroup)) hasGroup = true;
    }
    RectTransform::Layout layout = RectTransform::PlaceChild(node, rect, parent);
    CanvasGroupState state = hasGroup ? groups.Through(object) : groups;
    visit(const_cast<GameObject*>(object), layout, state);
    for (const Transform* child : node->Children()) VisitNode(child, layout, state, visit);
}

}  // namespace Engine

ENGINE_ENUM(Engine::CanvasScreenMatchMode, {Engine::CanvasScreenMatchMode::MatchWidthOrHeight, "MatchWidthOrHeight"},
            {Engine::CanvasScreenMatchMode::ShortSide, "ShortSide"});
ENGINE_ENUM(Engine::CanvasScaleMode, {Engine::CanvasScaleMode::ConstantPixelSize, "ConstantPixelSize"},
            {Engine::CanvasScaleMode::ScaleWithScreenSize, "ScaleWithScreenSize"});
