#pragma once

#include <map>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/BaseRaycaster.h"
#include "engine/ui/PointerEvents.h"

namespace Engine {

/// Turns the frame's pointers (`PointerInput`) into UI events. In the world's input stage, for
/// each listed pointer: raycast through every active raycaster, then deliver
///  - a press: pointer-down to the first object up the chain from the top-most hit that handles
///    it (that object, or else the first click handler up the chain, takes the press);
///  - a release: pointer-up to the object that took the press, and a click to it when the
///    release is over the same click handler and the press is still eligible for a click;
///  - drags: begin-drag once the pointer has moved `pixelDragThreshold` pixels from the press,
///    drag on every move, end-drag at the release.
/// Works headless: nothing here needs rendering.
class EventSystem final : public WorldSystem {
public:
    int pixelDragThreshold = 10;  ///< pixels a held pointer must move before a drag begins

    /// The event system of `world`, installed on first use.
    static EventSystem& Of(World& world);
    /// The event system of the current world, installed on first use.
    static EventSystem& Current() { return Of(World::Current()); }

    void ProcessInput() override;

    /// Every hit for `eventData`'s position, top-most first.
    void RaycastAll(PointerEventData& eventData, std::vector<RaycastResult>& results);
    /// Whether pointer `pointerId` was over a raycast hit in the last input stage.
    bool IsPointerOverGameObject(int pointerId) const;
    /// The record of a listed pointer, or nullptr.
    const PointerEventData* GetPointerEventData(int pointerId) const;

    /// Raycasters make themselves known; the list keeps them until they are destroyed.
    void AddRaycaster(BaseRaycaster* raycaster);
    /// Active and enabled raycasters, top-most first.
    std::vector<BaseRaycaster*> ActiveRaycasters();

private:
    void ProcessPress(PointerEventData& data, GameObject* over);
    void ProcessRelease(PointerEventData& data, GameObject* over);
    void ProcessDrag(PointerEventData& data);

    std::vector<Ref<BaseRaycaster>> raycasters;
    std::map<int, PointerEventData> pointerData;
    std::vector<RaycastResult> scratch;
};

}  // namespace Engine
