/*
 * Keeps one shared list of pointers, updated by press, move and release calls. BeginFrame must run
 * before a frame's events; a released pointer stays listed until then, so the frame can still read
 * where it was let go.
 */
#include "engine/platform/Pointer.h"

#include <algorithm>

namespace Engine {

PointerInput& PointerInput::Current() {
    static PointerInput input;
    return input;
}

void PointerInput::BeginFrame() {
    pointers.erase(std::remove_if(pointers.begin(), pointers.end(), [](const PointerState& p) { return !p.isDown; }),
                   pointers.end());
    for (PointerState& p : pointers) p.pressedThisFrame = p.releasedThisFrame = false;
}

// Adding a pointer may reallocate the list, so the returned reference holds only until the list
// next changes.
PointerState& PointerInput::Find(int id, glm::vec2 position) {
    for (PointerState& p : pointers)
        if (p.id == id) return p;
    pointers.push_back(PointerState{id, position, false, false, false});
    return pointers.back();
}

void PointerInput::Press(int id, glm::vec2 position) {
    PointerState& p = Find(id, position);
    p.position = position;
    p.isDown = true;
    p.pressedThisFrame = true;
}

void PointerInput::Move(int id, glm::vec2 position) {
    for (PointerState& p : pointers)
        if (p.id == id) p.position = position;
}

void PointerInput::Release(int id, glm::vec2 position) {
    for (PointerState& p : pointers)
        if (p.id == id && p.isDown) {
            p.position = position;
            p.isDown = false;
            p.releasedThisFrame = true;
        }
}

}  // namespace Engine
