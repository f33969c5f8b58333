/*
 * Keeps one record per listed pointer and turns its changes between frames into press, release,
 * click and drag calls. ProcessInput updates the record's position, raycasts to find the object
 * under it, then hands both to the press, release or drag step. The press step stores who took the
 * press and who would take a drag, and the later steps read this until the release clears it.
 * Raycasters register themselves, and are pruned and ordered again for each raycast.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/platform/Pointer.h"
#include "engine/ui/HierarchyOrder.h"

namespace Engine {

namespace {
constexpr double kMultiClickInterval = 0.3;
}

EventSystem& EventSystem::Of(World& world) {
    if (auto* system = world.GetSystem<EventSystem>()) return *system;
    return world.AddSystem<EventSystem>();
}

void EventSystem::AddRaycaster(BaseRaycaster* raycaster) {
    for (const auto& r : raycasters)
        if (r == raycaster) return;
    raycasters.emplace_back(raycaster);
}

std::vector<BaseRaycaster*> EventSystem::ActiveRaycasters() {
    // Destroyed raycasters leave the list here, while disabled ones stay listed and are skipped
    // below, so enabling them again is enough.
    std::erase_if(raycasters, [](const Ref<BaseRaycaster>& r) { return !r || r->IsMarkedForDestroy(); });
    struct Entry {
        BaseRaycaster* raycaster;
        int priority;
        std::vector<int> path;
    };
    std::vector<Entry> entries;
    // Priority and path are read once per raycaster, because a canvas climbs its ancestors to find
    // its priority and the sort compares entries repeatedly.
    for (const auto& r : raycasters)
        if (r->isActiveAndEnabled()) entries.push_back({r.get(), r->sortOrderPriority(), HierarchyPath(r->transform())});
    // Higher priority on top; among equals the one later in the hierarchy is drawn later, so on top.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.priority != b.priority) return a.priority > b.priority;
        return a.path > b.path;
    });
    std::vector<BaseRaycaster*> out;
    out.reserve(entries.size());
    for (const Entry& e : entries) out.push_back(e.raycaster);
    return out;
}

void EventSystem::RaycastAll(PointerEventData& eventData, std::vector<RaycastResult>& results) {
    results.clear();
    for (BaseRaycaster* raycaster : ActiveRaycasters()) {
        std::size_t first = results.size();
        raycaster->Raycast(eventData, results);
        // Sorts just the hits this raycaster added. Those before them belong to raycasters further
        // on top and must stay ahead.
        std::stable_sort(results.begin() + static_cast<std::ptrdiff_t>(first), results.end(),
                         [](const RaycastResult& a, const RaycastResult& b) {
                             if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
                             if (a.depth != b.depth) return a.depth > b.depth;
                             if (a.distance != b.distance) return a.distance < b.distance;
                             return a.index < b.index;
                         });
    }
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    const PointerEventData* data = GetPointerEventData(pointerId);
    return data && data->pointerCurrentRaycast.gameObject;
}

const PointerEventData* EventSystem::GetPointerEventData(int pointerId) const {
    auto it = pointerData.find(pointerId);
    // The pointer leads into the map and holds until ProcessInput erases the record of a pointer
    // that is no longer listed.
    return it == pointerData.end() ? nullptr : &it->second;
}

void EventSystem::ProcessInput() {
    const auto& pointers = PointerInput::Current().Pointers();
    // Erasing a record raises no pointer-up, so a release is delivered only while its pointer is
    // still listed.
    std::erase_if(pointerData, [&](const auto& entry) {
        return std::none_of(pointers.begin(), pointers.end(), [&](const PointerState& p) { return p.id == entry.first; });
    });
    for (const PointerState& pointer : pointers) {
        auto [it, created] = pointerData.try_emplace(pointer.id);
        PointerEventData& data = it->second;
        // A new record starts at the pointer's own position, so its first delta is zero instead of
        // a jump.
        if (created) {
            data.pointerId = pointer.id;
            data.position = pointer.position;
        }
        data.delta = pointer.position - data.position;
        data.position = pointer.position;

        RaycastAll(data, scratch);
        data.pointerCurrentRaycast = scratch.empty() ? RaycastResult{} : scratch.front();
        GameObject* over = data.pointerCurrentRaycast.gameObject.get();

        // A press and release in the same frame run both steps, in this order; the drag step is
        // then left out.
        if (pointer.pressedThisFrame) ProcessPress(data, over);
        if (pointer.releasedThisFrame) ProcessRelease(data, over);
        else if (pointer.isDown) ProcessDrag(data);
    }
    scratch.clear();
}

void EventSystem::ProcessPress(PointerEventData& data, GameObject* over) {
    data.eligibleForClick = true;
    data.delta = {0.0f, 0.0f};
    data.dragging = false;
    // Set before pointer-down runs, so a handler can clear it and let the drag begin without the
    // minimum distance.
    data.useDragThreshold = true;
    data.pressPosition = data.position;
    data.pointerPressRaycast = data.pointerCurrentRaycast;

    GameObject* pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(over, data, &IPointerDownHandler::OnPointerDown);
    // With no pointer-down handler, the click handler takes the press, so that the release has an
    // object to compare with.
    if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);

    double now = Time::unscaledTime();
    if (pressed && data.pointerPress == pressed && now - data.clickTime < kMultiClickInterval) ++data.clickCount;
    else data.clickCount = 1;
    data.clickTime = now;

    data.pointerPress = pressed;
    data.rawPointerPress = over;
    // Looked up separately from the press, so a child can take the press while a parent takes the
    // drag.
    data.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(over);
}

void EventSystem::ProcessRelease(PointerEventData& data, GameObject* over) {
    // Null when nothing took the press, or when a drag by another object ended it and pointer-up
    // was already delivered.
    if (GameObject* pressed = data.pointerPress.get()) {
        ExecuteEvents::Execute<IPointerUpHandler>(pressed, data, &IPointerUpHandler::OnPointerUp);
        // Pressing one button and releasing over another finds the second here, so the first gets
        // its pointer-up but no click.
        GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
        if (data.eligibleForClick && clickHandler == pressed)
            ExecuteEvents::Execute<IPointerClickHandler>(pressed, data, &IPointerClickHandler::OnPointerClick);
    }
    if (data.dragging)
        if (GameObject* dragged = data.pointerDrag.get())
            ExecuteEvents::Execute<IEndDragHandler>(dragged, data, &IEndDragHandler::OnEndDrag);
    data.eligibleForClick = false;
    data.dragging = false;
    data.pointerPress.reset();
    data.rawPointerPress.reset();
    data.pointerDrag.reset();
}

void EventSystem::ProcessDrag(PointerEventData& data) {
    GameObject* dragged = data.pointerDrag.get();
    if (!dragged) return;
    if (!data.dragging) {
        glm::vec2 moved = data.position - data.pressPosition;
        float threshold = static_cast<float>(pixelDragThreshold);
        // Compares squares to avoid a root. With a threshold of 10, a move of (6, 8) gives 100,
        // which is not below 100, so the drag begins at exactly 10 pixels.
        if (data.useDragThreshold && glm::dot(moved, moved) < threshold * threshold) return;
        ExecuteEvents::Execute<IBeginDragHandler>(dragged, data, &IBeginDragHandler::OnBeginDrag);
        // From here on the threshold is no longer tested, and the release will deliver end-drag.
        data.dragging = true;
        // A drag taken by another object than the pressed one ends the press without a click.
        if (GameObject* pressed = data.pointerPress.get(); pressed && pressed != dragged) {
            ExecuteEvents::Execute<IPointerUpHandler>(pressed, data, &IPointerUpHandler::OnPointerUp);
            data.eligibleForClick = false;
            data.pointerPress.reset();
            data.rawPointerPress.reset();
        }
    }
    // Also reached in the frame the drag begins. The delta covers this frame's movement, not the
    // distance already moved since the press.
    if (data.IsPointerMoving()) ExecuteEvents::Execute<IDragHandler>(dragged, data, &IDragHandler::OnDrag);
}

}  // namespace Engine
