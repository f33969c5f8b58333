#include "engine/physics/ContactTracker.h"

#include "engine/physics/Collider.h"

namespace Engine {

namespace {
std::size_t Hash(std::uint64_t key) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    return static_cast<std::size_t>(key);
}
}  // namespace

void ContactTracker::Rehash(std::size_t capacity) {
    table.assign(capacity, -1);
    std::size_t mask = capacity - 1;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        std::size_t slot = Hash(pairs[i].key) & mask;
        while (table[slot] >= 0) slot = (slot + 1) & mask;
        table[slot] = static_cast<int>(i);
    }
}

int ContactTracker::FindOrAdd(std::uint64_t key, Collider* a, Collider* b, bool trigger, int step) {
    if (table.size() < 2 * (pairs.size() + 1)) Rehash(std::max<std::size_t>(64, table.size() * 2));
    std::size_t mask = table.size() - 1;
    std::size_t slot = Hash(key) & mask;
    while (table[slot] >= 0) {
        if (pairs[static_cast<std::size_t>(table[slot])].key == key) return table[slot];
        slot = (slot + 1) & mask;
    }
    Pair pair;
    pair.key = key;
    pair.a = Ref<Collider>(a);
    pair.b = Ref<Collider>(b);
    pair.trigger = trigger;
    pair.firstStep = step;
    pair.seenStep = step;
    pairs.push_back(std::move(pair));
    table[slot] = static_cast<int>(pairs.size() - 1);
    return table[slot];
}

void ContactTracker::GroupPoints() {
    offsets.assign(pairs.size() + 1, 0);
    for (const StepPoint& p : stepPoints) ++offsets[static_cast<std::size_t>(p.pair) + 1];
    for (std::size_t i = 1; i < offsets.size(); ++i) offsets[i] += offsets[i - 1];
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        pairs[i].pointStart = offsets[i];
        pairs[i].pointCount = offsets[i + 1] - offsets[i];
    }
    sorted.resize(stepPoints.size());
    for (const StepPoint& p : stepPoints) sorted[static_cast<std::size_t>(offsets[static_cast<std::size_t>(p.pair)]++)] = p.point;
}

void ContactTracker::Compact(int step) {
    std::size_t kept = 0;
    bool removed = false;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        Pair& pair = pairs[i];
        if (pair.seenStep < step || !pair.a || !pair.b) {
            removed = true;
            continue;
        }
        if (kept != i) pairs[kept] = std::move(pair);
        ++kept;
    }
    pairs.resize(kept);
    if (removed) Rehash(std::max<std::size_t>(64, table.size()));
}

}  // namespace Engine
