#pragma once

#include <cstddef>
#include <vector>

namespace Engine {

/// Items in the order they were added, with removal in constant time: a removed item leaves a
/// hole (null) that walks skip, and the holes are closed, order kept, once they are half the
/// list or on `Compact`. An item keeps its index in the list where `slotOf(item)` (an `int&`)
/// says, -1 while it is not in the list.
template <class T, class SlotOf>
class OrderedSlotList {
public:
    explicit OrderedSlotList(SlotOf slotOf = SlotOf()) : slotOf(slotOf) {}

    const std::vector<T*>& entries() const { return items; }  ///< with holes (null)
    std::size_t size() const { return items.size() - holes; }

    void Add(T* item) {
        int& slot = slotOf(item);
        if (slot >= 0) return;
        slot = static_cast<int>(items.size());
        items.push_back(item);
    }

    void Remove(T* item) {
        int& slot = slotOf(item);
        if (slot < 0) return;
        items[static_cast<std::size_t>(slot)] = nullptr;
        slot = -1;
        if (++holes * 2 >= items.size()) Compact();
    }

    void Compact() {
        if (holes == 0) return;
        std::size_t kept = 0;
        for (T* item : items) {
            if (!item) continue;
            slotOf(item) = static_cast<int>(kept);
            items[kept++] = item;
        }
        items.resize(kept);
        holes = 0;
    }

private:
    SlotOf slotOf;
    std::vector<T*> items;
    std::size_t holes = 0;
};

}  // namespace Engine
