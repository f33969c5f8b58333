/*
 * Works out a canvas's pixels per unit, its place among nested canvases, and the graphics under a
 * pointer. A nested canvas returns no hits of its own: the root walks the whole active subtree,
 * nested canvases included, so a graphic is not reported twice. Waking and enabling both list the
 * canvas with the event system, through the base class, and with the UI system.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/platform/Screen.h"
#include "engine/resources/Fields.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/UiSystem.h"

namespace Engine {

ENGINE_COMPONENT(Canvas);

float Canvas::ScaleFactor() const {
    return ScaleFactorFor({static_cast<float>(Screen::width()), static_cast<float>(Screen::height())});
}

float Canvas::ScaleFactorFor(glm::vec2 screen) const {
    if (uiScaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f)
        return 1.0f;
    // A reference of 800 x 600 on a 1080 x 1920 screen gives 1080 / 600 = 1.8, and turning the
    // screen to 1920 x 1080 gives the same.
    if (screenMatchMode == CanvasScreenMatchMode::ShortSide)
        return std::min(screen.x, screen.y) / std::min(referenceResolution.x, referenceResolution.y);
    // Blend the width and height ratios in log space, so that a screen twice as wide and half
    // as tall as the reference scales by 1 at a match of 0.5 rather than by 1.25.
    float logWidth = std::log2(screen.x / referenceResolution.x);
    float logHeight = std::log2(screen.y / referenceResolution.y);
    float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // With a reference of 800 x 600, a 1600 x 600 screen and a match of 0.5, the logs are 1 and 0,
    // the blend is 0.5 and the scale about 1.41.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

bool Canvas::isRootCanvas() const {
    const Transform* parent = transform()->parent();
    return !parent || !parent->gameObject()->GetComponentInParent<Canvas>(true);
}

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    // Keeps climbing after a match, so the highest canvas wins over the nearest; with none above,
    // this canvas is its own root.
    for (const Transform* t = transform()->parent(); t; t = t->parent())
        if (auto* above = t->gameObject()->GetComponent<Canvas>()) root = above;
    return root;
}

void Canvas::Raycast(PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) {
    if (!isRootCanvas()) return;
    int depth = 0;
    VisitTree([&](GameObject* object, const RectTransform::Layout& layout, const CanvasGroupState& groups) {
        for (const auto& c : object->Components()) {
            auto* graphic = AsGraphic(c.get());
            if (!graphic || graphic->IsMarkedForDestroy() || !graphic->isActiveAndEnabled()) continue;
            // Counted before the raycast filters, so depth follows the walk order of active
            // graphics, and a later one, drawn on top, ranks higher.
            ++depth;
            if (!graphic->raycastTarget || !groups.blocksRaycasts) continue;
            glm::vec2 local;
            if (!RectTransformUtility::ScreenPointToLocalPoint(layout.localToScreen, eventData.position, local)) continue;
            if (!graphic->IsRaycastLocationValid(local, layout.rect)) continue;
            RaycastResult hit;
            hit.gameObject = object;
            hit.module = this;
            hit.depth = depth;
            // The list is shared between raycasters, so this index also counts the hits already in
            // it.
            hit.index = static_cast<int>(resultAppendList.size());
            hit.screenPosition = eventData.position;
            hit.worldPosition = glm::vec3(eventData.position, 0.0f);
            hit.worldNormal = {0.0f, 0.0f, -1.0f};
            resultAppendList.push_back(hit);
        }
    });
}

void Canvas::Awake() {
    BaseRaycaster::Awake();
    UiSystem::Of(*world()).AddCanvas(this);
}

void Canvas::OnEnable() {
    BaseRaycaster::OnEnable();
    UiSystem::Of(*world()).AddCanvas(this);
}

void Canvas::Describe(Fields& f) {
    f("sortingOrder", sortingOrder)("uiScaleMode", uiScaleMode)("scaleFactor", scaleFactor)(
        "referenceResolution", referenceResolution)("matchWidthOrHeight", matchWidthOrHeight)("screenMatchMode",
                                                                                              screenMatchMode);
}

}  // namespace Engine
