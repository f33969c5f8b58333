/*
 * Lists the raycaster with its world's event system; repeated calls add it once.
 */
#include "engine/ui/BaseRaycaster.h"

#include "engine/ui/EventSystem.h"

namespace Engine {

void BaseRaycaster::Awake() { EventSystem::Of(*world()).AddRaycaster(this); }

void BaseRaycaster::OnEnable() { EventSystem::Of(*world()).AddRaycaster(this); }

}  // namespace Engine
