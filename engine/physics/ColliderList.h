#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/OrderedSlotList.h"

namespace Engine {

class Collider;

/// Colliders in the order they were added, with removal in constant time (an `OrderedSlotList`:
/// walks skip the holes, null, that removals leave). A collider keeps its index in each list it
/// is in (`Collider::listSlots`, one per kind of list), so it can be in lists of different
/// kinds at once.
class ColliderList {
public:
    enum Kind { kOwned = 0, kRiders = 1, kKinds = 2 };

    explicit ColliderList(Kind kind) : kind(kind), list(Slot{kind}) {}

    const std::vector<Collider*>& entries() const { return list.entries(); }  ///< with holes (null)
    std::size_t size() const { return list.size(); }
    bool Contains(const Collider* collider) const;

    void Add(Collider* collider) { list.Add(collider); }
    void Remove(Collider* collider) { list.Remove(collider); }

private:
    struct Slot {
        Kind kind;
        int& operator()(Collider* collider) const;
    };

    Kind kind;
    OrderedSlotList<Collider, Slot> list;
};

}  // namespace Engine
