#pragma once

#include <limits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"

namespace Engine {

class Camera;

/// Something the event system asks, once per pointer per frame, what lies under the pointer.
/// Every `Canvas` is one (over its raycast-target graphics); game code derives its own, such as
/// a full-screen surface that always reports its own object.
///
/// Results of all raycasters are merged top-most first: higher `sortOrderPriority()` first, then
/// the raycaster later in hierarchy order, then within one raycaster higher `depth`, smaller
/// `distance`, smaller `index`. A derived class that overrides `Awake` or `OnEnable` calls the
/// base version, which makes the event system know it.
class BaseRaycaster : public Component {
public:
    /// Custom raycasters sit behind every canvas unless raised.
    int sortOrder = std::numeric_limits<int>::min();

    /// Appends this raycaster's hits for `eventData.position` to `resultAppendList`.
    virtual void Raycast(PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) = 0;
    /// The camera the hits are seen through; none for screen-space overlays.
    virtual Camera* eventCamera() const { return nullptr; }
    virtual int sortOrderPriority() const { return sortOrder; }

    void Awake() override;
    void OnEnable() override;
};

}  // namespace Engine
