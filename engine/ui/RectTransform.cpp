/*
 * Computes where UI objects land on the screen. Each query walks up to the root, starts from the
 * screen's own layout and composes one child layout per level on the way back down; no result is
 * stored, so changes to anchors, parents or screen size show in the next call. A layout pairs a
 * matrix to screen pixels with a rectangle whose origin is the pivot, and children are placed
 * against that rectangle. The setters work backwards from a wanted edge or size to `sizeDelta` and
 * `anchoredPosition`.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/resources/Fields.h"
#include "engine/ui/Canvas.h"

namespace Engine {

ENGINE_COMPONENT(RectTransform);

namespace {

glm::mat4 RotationScale(const Transform* t) {
    return glm::mat4_cast(t->localRotation()) * glm::scale(glm::mat4(1.0f), t->localScale());
}

glm::vec2 Project(const glm::mat4& m, glm::vec2 local) {
    glm::vec4 p = m * glm::vec4(local, 0.0f, 1.0f);
    return {p.x, p.y};
}

}  // namespace

RectTransform::Layout RectTransform::ScreenLayout() {
    Layout screen;
    screen.rect = Rect(0.0f, 0.0f, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    return screen;
}

RectTransform::Layout RectTransform::ChildLayout(const Transform* child, const Layout& parent) {
    const GameObject* object = child->gameObject();
    if (const Canvas* canvas = object->GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) {
        // A root canvas ignores its own placement: it covers the screen, in canvas units.
        float scale = canvas->ScaleFactor();
        glm::vec2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
        glm::vec2 size = screen / scale;
        Layout layout;
        // Puts the canvas origin at the screen's centre. On a 1920 by 1080 screen at scale 2 the
        // rectangle is 960 by 540, and its corner (-480, -270) maps to pixel (0, 0).
        layout.localToScreen = glm::translate(glm::mat4(1.0f), glm::vec3(screen * 0.5f, 0.0f)) *
                               glm::scale(glm::mat4(1.0f), glm::vec3(scale, scale, 1.0f));
        layout.rect = Rect(-size * 0.5f, size);
        return layout;
    }
    return PlaceChild(child, object->GetComponent<RectTransform>(), parent);
}

RectTransform::Layout RectTransform::PlaceChild(const Transform* child, const RectTransform* rt, const Layout& parent) {
    Layout layout;
    if (rt) {
        const Rect& p = parent.rect;
        // For a parent spanning x -200 to 200, anchors 0 and 1, pivot 0.5 and `sizeDelta` -20, the
        // reference is x = 0 and the width 380.
        glm::vec2 anchorReference = p.position + p.size * (rt->anchorMin + (rt->anchorMax - rt->anchorMin) * rt->pivot);
        glm::vec2 size = p.size * (rt->anchorMax - rt->anchorMin) + rt->sizeDelta;
        glm::vec2 position = anchorReference + rt->anchoredPosition;
        layout.rect = Rect(-size * rt->pivot, size);
        // Only z is taken from the Transform's local position; x and y come from the anchors.
        layout.localToScreen = parent.localToScreen *
                               glm::translate(glm::mat4(1.0f), glm::vec3(position, child->localPosition().z)) *
                               RotationScale(child);
    } else {
        // The rectangle stays empty, so anchored children of a plain object get their size from
        // `sizeDelta` alone.
        layout.localToScreen =
            parent.localToScreen * glm::translate(glm::mat4(1.0f), child->localPosition()) * RotationScale(child);
    }
    return layout;
}

RectTransform::Layout RectTransform::ComputeLayout(const Transform* transform) {
    Layout parent = transform->parent() ? ComputeLayout(transform->parent()) : ScreenLayout();
    return ChildLayout(transform, parent);
}

Rect RectTransform::rect() const { return ComputeLayout(transform()).rect; }

std::array<glm::vec2, 4> RectTransform::GetWorldCorners() const {
    Layout layout = ComputeLayout(transform());
    const Rect& r = layout.rect;
    return {Project(layout.localToScreen, r.min()), Project(layout.localToScreen, {r.x(), r.max().y}),
            Project(layout.localToScreen, r.max()), Project(layout.localToScreen, {r.max().x, r.y()})};
}

Rect RectTransform::WorldRect() const {
    // The minimum and maximum over all four corners keep the size non-negative even when a
    // negative scale swaps them.
    auto corners = GetWorldCorners();
    glm::vec2 lo = corners[0], hi = corners[0];
    for (glm::vec2 c : corners) {
        lo = glm::min(lo, c);
        hi = glm::max(hi, c);
    }
    return Rect(lo, hi - lo);
}

glm::vec2 RectTransform::ScreenPosition() const { return Project(ComputeLayout(transform()).localToScreen, {0.0f, 0.0f}); }

void RectTransform::SetOffsetMin(glm::vec2 value) {
    // Moves the lower-left corner and leaves `offsetMax` unchanged. With pivot 0.5 and an offset
    // of 10, the size shrinks by 10 and the pivot moves by 5.
    glm::vec2 offset = value - offsetMin();
    sizeDelta -= offset;
    anchoredPosition += offset * (glm::vec2(1.0f) - pivot);
}

void RectTransform::SetOffsetMax(glm::vec2 value) {
    glm::vec2 offset = value - offsetMax();
    sizeDelta += offset;
    anchoredPosition += offset * pivot;
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = axis == Axis::Horizontal ? 0 : 1;
    const Transform* parent = transform()->parent();
    float parentSize = parent ? ComputeLayout(parent).rect.size[i] : ScreenLayout().rect.size[i];
    // Subtracts the share the anchors already span: for 300 units in a parent of 400 with anchors
    // 0.25 and 0.75, `sizeDelta` becomes 100.
    sizeDelta[i] = size - parentSize * (anchorMax[i] - anchorMin[i]);
}

void RectTransform::Describe(Fields& f) {
    f("anchorMin", anchorMin)("anchorMax", anchorMax)("anchoredPosition", anchoredPosition)("sizeDelta", sizeDelta)(
        "pivot", pivot);
}

}  // namespace Engine
