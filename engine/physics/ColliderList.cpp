#include "engine/physics/ColliderList.h"

#include "engine/physics/Collider.h"

namespace Engine {

bool ColliderList::Contains(const Collider* collider) const { return collider->listSlots[kind] >= 0; }

void ColliderList::Add(Collider* collider) {
    if (Contains(collider)) return;
    collider->listSlots[kind] = static_cast<int>(items.size());
    items.push_back(collider);
}

void ColliderList::Remove(Collider* collider) {
    int& slot = collider->listSlots[kind];
    if (slot < 0) return;
    items[static_cast<std::size_t>(slot)] = nullptr;
    slot = -1;
    if (++holes * 2 >= items.size()) Compact();
}

void ColliderList::Compact() {
    std::size_t kept = 0;
    for (Collider* collider : items) {
        if (!collider) continue;
        collider->listSlots[kind] = static_cast<int>(kept);
        items[kept++] = collider;
    }
    items.resize(kept);
    holes = 0;
}

}  // namespace Engine
