/*
 * Keeps pointer records current from two sources: on-screen raycasts refresh positions, and press
 * and release events set the down state. Both write the record for the event's pointer id and the
 * main record, which lives outside the map. Each raycast or press also stamps the current frame,
 * and ManualLateUpdate uses that stamp to drop records that went quiet. It therefore has to run
 * after the frame's raycasts and events, or live pointers would look stale and be removed.
 */
#include "game/input/FullScreenInputHandler.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/resources/Fields.h"

namespace Game {

ENGINE_COMPONENT(FullScreenInputHandler);

glm::vec2 FullScreenInputHandler::Pointer::NormalizedScreenPosition() const { return NormalizePointer(screenPosition); }

glm::vec2 FullScreenInputHandler::Pointer::DownNormalizedScreenPosition() const {
    return NormalizePointer(downScreenPosition);
}

// Gives the same result as dividing the pixel delta by the shorter side: on a 1080 x 1920 screen a
// 540 pixel drag is 0.5 along either axis.
glm::vec2 FullScreenInputHandler::Pointer::DownNormalizedScreenPositionDelta() const {
    return NormalizePointer(screenPosition) - NormalizePointer(downScreenPosition);
}

// Start and current position are set together, so the drag delta is zero at the moment of the
// press.
void FullScreenInputHandler::Pointer::Press(glm::vec2 position, std::int32_t frame) {
    down = true;
    updateFrame = frame;
    downTime = Clock::now();
    screenPosition = position;
    downScreenPosition = position;
}

// Leaves the down state and the press position alone, so the drag delta grows from the original
// press while the pointer moves.
void FullScreenInputHandler::Pointer::Track(glm::vec2 position, std::int32_t frame) {
    screenPosition = position;
    updateFrame = frame;
}

FullScreenInputHandler::IPointer& FullScreenInputHandler::MainPointer() { return Main(); }

FullScreenInputHandler::Pointer& FullScreenInputHandler::Main() {
    if (!mainPointer) mainPointer = std::make_unique<Pointer>(mainPointerId);
    return *mainPointer;
}

FullScreenInputHandler::Pointer& FullScreenInputHandler::FindOrCreate(std::int32_t id) {
    // Indexing the map inserts an empty slot for a new id; it is filled at once because AnyDown
    // and ManualLateUpdate dereference entries without a null check.
    std::unique_ptr<Pointer>& slot = pointers[id];
    if (!slot) slot = std::make_unique<Pointer>(id);
    return *slot;
}

bool FullScreenInputHandler::AnyDown() const {
    return std::any_of(pointers.begin(), pointers.end(), [](const auto& entry) { return entry.second->down; });
}

FullScreenInputHandler::IPointer* FullScreenInputHandler::GetPointer(std::int32_t id) const {
    auto it = pointers.find(id);
    return it == pointers.end() ? nullptr : it->second.get();
}

std::vector<FullScreenInputHandler::IPointer*> FullScreenInputHandler::GetPointers() const {
    std::vector<IPointer*> out;
    out.reserve(pointers.size());
    for (const auto& [id, pointer] : pointers) out.push_back(pointer.get());
    return out;
}

void FullScreenInputHandler::ManualLateUpdate() {
    const std::int32_t frame = Engine::Time::frameCount();
    // A record stamped in this frame survives; one last stamped in frame 99 goes when this runs in
    // frame 100.
    std::size_t removed = std::erase_if(pointers, [frame](const auto& entry) { return entry.second->updateFrame < frame; });
    if (removed > 0 && mainPointer) mainPointer->down = false;
}

glm::vec2 FullScreenInputHandler::NormalizePointer(glm::vec2 screenPosition) {
    const int shorterSide = std::min(Engine::Screen::width(), Engine::Screen::height());
    if (shorterSide <= 0) return glm::vec2(0.0f);  // no screen yet: avoid infinities downstream
    return screenPosition / static_cast<float>(shorterSide);
}

// Main forwards its own press and release events here as well; pressing twice with the same
// position and frame leaves the same state as pressing once.
void FullScreenInputHandler::OnPointerDown(Engine::PointerEventData& eventData) {
    const std::int32_t frame = Engine::Time::frameCount();
    FindOrCreate(eventData.pointerId).Press(eventData.position, frame);
    Main().Press(eventData.position, frame);
}

void FullScreenInputHandler::OnPointerUp(Engine::PointerEventData& eventData) {
    // A release does not stamp the frame, so it alone does not keep a record past the next
    // ManualLateUpdate.
    FindOrCreate(eventData.pointerId).down = false;
    Main().down = false;
}

void FullScreenInputHandler::Raycast(Engine::PointerEventData& eventData,
                                     std::vector<Engine::RaycastResult>& resultAppendList) {
    const glm::vec2 position = eventData.position;
    // The upper edges are exclusive: on a 1080 wide screen x may be 0 up to but not including
    // 1080. Returning here also skips Track, so a pointer that leaves the screen goes stale and
    // ManualLateUpdate drops it, which ends the main pointer's drag too.
    if (position.x < 0.0f || position.y < 0.0f || position.x >= static_cast<float>(Engine::Screen::width()) ||
        position.y >= static_cast<float>(Engine::Screen::height()))
        return;

    Engine::RaycastResult hit;
    hit.gameObject = gameObject();
    hit.module = this;
    hit.distance = distanceFromCamera;
    hit.index = static_cast<int>(resultAppendList.size());
    // Without a camera the hit is still reported, with the world position and normal left as
    // RaycastResult initialises them.
    if (Engine::Camera* camera = attachedCamera.get()) {
        const glm::vec3 forward = camera->transform()->forward();
        hit.worldPosition = camera->transform()->position() + forward * distanceFromCamera;
        hit.worldNormal = -forward;
    }
    hit.screenPosition = position;
    resultAppendList.push_back(hit);

    const std::int32_t frame = Engine::Time::frameCount();
    // With several pointers in one frame, the main record ends up at the position of the one
    // raycast last.
    Main().Track(position, frame);
    FindOrCreate(eventData.pointerId).Track(position, frame);
}

Engine::Camera* FullScreenInputHandler::eventCamera() const { return attachedCamera.get(); }

std::vector<FullScreenInputHandler::PointerInfo> FullScreenInputHandler::PointerStates() const {
    std::vector<PointerInfo> infos;
    for (IPointer* pointer : GetPointers())
        infos.push_back({pointer->Id(), pointer->Down(), pointer->NormalizedScreenPosition()});
    return infos;
}

void FullScreenInputHandler::Describe(Engine::Fields& f) {
    f("attachedCamera", attachedCamera);
    f("distanceFromCamera", distanceFromCamera);
}

}  // namespace Game
