#pragma once

#include <cstddef>
#include <vector>

namespace Engine {

class Collider;

/// Colliders in the order they were added, with removal in constant time: a removed entry
/// leaves a hole (null) that walks skip, and the holes are closed, order kept, once they are
/// half the list. A collider keeps its index in each list it is in (`Collider::listSlots`, one
/// per kind of list), so it can be in lists of different kinds at once.
class ColliderList {
public:
    enum Kind { kOwned = 0, kRiders = 1, kKinds = 2 };

    explicit ColliderList(Kind kind) : kind(kind) {}

    const std::vector<Collider*>& entries() const { return items; }  ///< with holes (null)
    std::size_t size() const { return items.size() - holes; }
    bool Contains(const Collider* collider) const;

    void Add(Collider* collider);
    void Remove(Collider* collider);

private:
    void Compact();

    Kind kind;
    std::vector<Collider*> items;
    std::size_t holes = 0;
};

}  // namespace Engine
