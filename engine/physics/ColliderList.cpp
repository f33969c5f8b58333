/*
 * Reads a collider's stored index for this list's kind; a negative index means it is absent.
 */
#include "engine/physics/ColliderList.h"

#include "engine/physics/Collider.h"

namespace Engine {

bool ColliderList::Contains(const Collider* collider) const { return collider->listSlots[kind] >= 0; }

int& ColliderList::Slot::operator()(Collider* collider) const { return collider->listSlots[kind]; }

}  // namespace Engine
