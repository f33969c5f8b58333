#include "engine/physics/BodyList.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/physics/RigidBody.h"

namespace Engine {

namespace {

int Depth(const Transform* t) {
    int depth = 0;
    for (const Transform* p = t->parent(); p; p = p->parent()) ++depth;
    return depth;
}

}  // namespace

bool BodyList::Shallower(const RigidBody* a, const RigidBody* b) { return a->depth < b->depth; }

void BodyList::Add(RigidBody* body) {
    body->depth = -1;
    items.push_back(body);
}

void BodyList::Remove(RigidBody* body) {
    auto it = std::find(items.begin(), items.end(), body);
    if (it == items.end()) return;
    if (static_cast<std::size_t>(it - items.begin()) < sorted) --sorted;
    items.erase(it);
}

void BodyList::Sort(bool reparented) {
    if (reparented) {
        for (RigidBody* body : items) body->depth = Depth(body->transform());
        sorted = static_cast<std::size_t>(std::is_sorted_until(items.begin(), items.end(), Shallower) - items.begin());
    } else {
        for (auto it = items.begin() + static_cast<std::ptrdiff_t>(sorted); it != items.end(); ++it)
            (*it)->depth = Depth((*it)->transform());
    }
    // The tail sorted on its own and merged in orders exactly as a stable sort of the whole list
    // would; the merge starts at the first sorted body deeper than the tail's shallowest.
    const auto middle = items.begin() + static_cast<std::ptrdiff_t>(sorted);
    if (middle != items.end()) {
        std::stable_sort(middle, items.end(), Shallower);
        std::inplace_merge(std::upper_bound(items.begin(), middle, *middle, Shallower), middle, items.end(), Shallower);
    }
    sorted = items.size();
}

}  // namespace Engine
