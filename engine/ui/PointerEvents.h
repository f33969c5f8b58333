#pragma once

#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace Engine {

class BaseRaycaster;

/// One hit of one raycaster for one pointer.
struct RaycastResult {
    Ref<GameObject> gameObject;     ///< the object hit
    Ref<BaseRaycaster> module;      ///< the raycaster that reported it
    float distance = 0.0f;          ///< from the event camera, world units (0 for screen-space graphics)
    int index = 0;                  ///< position in the result list when it was appended
    int depth = 0;                  ///< draw position within its raycaster; higher is nearer the viewer
    int sortingLayer = 0;
    int sortingOrder = 0;
    glm::vec3 worldPosition{0.0f};
    glm::vec3 worldNormal{0.0f};
    glm::vec2 screenPosition{0.0f}; ///< pixels, origin bottom-left
    int displayIndex = 0;

    bool isValid() const { return gameObject && module; }
};

/// The event system's record of one pointer, kept from frame to frame while the pointer is
/// listed, and handed to raycasters and handlers.
///
/// A raycaster sees the record as the previous frame left it, with this frame's position: on the
/// frame of a press `eligibleForClick` is still false, from the next frame until the release it
/// is true (unless a drag moved the press elsewhere).
struct PointerEventData {
    int pointerId = 0;                  ///< the platform's id: mouse −1, fingers 0, 1, ...
    glm::vec2 position{0.0f};           ///< pixels, origin bottom-left
    glm::vec2 delta{0.0f};              ///< movement since the last frame, pixels
    glm::vec2 pressPosition{0.0f};      ///< where the current (or last) press began
    double clickTime = 0.0;             ///< unscaled time of the last press, seconds
    int clickCount = 0;                 ///< presses in a row on the same object, each within 0.3 s
    bool eligibleForClick = false;      ///< a press is held that a release may turn into a click
    bool dragging = false;
    bool useDragThreshold = true;       ///< a drag begins only past the event system's pixel threshold

    RaycastResult pointerCurrentRaycast;  ///< the top-most hit of this frame
    RaycastResult pointerPressRaycast;    ///< the top-most hit when the press began

    Ref<GameObject> pointerPress;       ///< the object that took the press (down handler, else click handler)
    Ref<GameObject> rawPointerPress;    ///< the object under the pointer at the press, handler or not
    Ref<GameObject> pointerDrag;        ///< the object that takes drag events of this press

    bool IsPointerMoving() const { return delta.x != 0.0f || delta.y != 0.0f; }
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};

/// Sent to the object that took the press, wherever the pointer is released.
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};

/// Sent when a pointer is pressed and released over the same handler.
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};

class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};

class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};

class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

/// Delivery of events to the components of an object that implement a handler interface.
/// Only components that are active and enabled receive events.
namespace ExecuteEvents {

template <class Handler>
bool CanHandle(const GameObject* object) {
    if (!object) return false;
    for (const auto& c : object->Components())
        if (dynamic_cast<Handler*>(c.get()) && !c->IsMarkedForDestroy() && c->isActiveAndEnabled()) return true;
    return false;
}

/// The first object from `object` up through its parents that handles `Handler`, or nullptr.
template <class Handler>
GameObject* GetEventHandler(GameObject* object) {
    for (Transform* t = object ? object->transform() : nullptr; t; t = t->parent())
        if (CanHandle<Handler>(t->gameObject())) return t->gameObject();
    return nullptr;
}

/// Calls `call(handler, eventData)` on every handling component of `object` (not its parents).
/// Handlers may add or destroy components while it runs. Returns whether any was called.
template <class Handler, class Event>
bool Execute(GameObject* object, Event& eventData, void (Handler::*call)(Event&)) {
    if (!object) return false;
    std::vector<std::pair<Handler*, Ref<Component>>> targets;
    for (const auto& c : object->Components())
        if (auto* handler = dynamic_cast<Handler*>(c.get())) targets.emplace_back(handler, Ref<Component>(c.get()));
    bool handled = false;
    for (auto& [handler, alive] : targets) {
        if (!alive || alive->IsMarkedForDestroy() || !alive->isActiveAndEnabled()) continue;
        (handler->*call)(eventData);
        handled = true;
    }
    return handled;
}

/// Delivers to the first object up the chain that handles the event; returns it, or nullptr.
template <class Handler, class Event>
GameObject* ExecuteHierarchy(GameObject* object, Event& eventData, void (Handler::*call)(Event&)) {
    GameObject* target = GetEventHandler<Handler>(object);
    if (target) Execute<Handler>(target, eventData, call);
    return target;
}

}  // namespace ExecuteEvents

}  // namespace Engine
