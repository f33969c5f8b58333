/*
 * Keeps one record for each collider pair in contact in a dense vector, and finds it by key
 * through an open-addressing table of indices into that vector. In a step, FindOrAdd gives an
 * index, Touch resets that pair's accumulators once and lists it in `touched`, and GroupPoints
 * then gathers the step's points by pair. Compact drops finished pairs and shifts later ones down,
 * so indices taken before it, including those in `touched` and `stepPoints`, must not be used
 * after it.
 */
#include "engine/physics/ContactTracker.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

namespace Engine {

namespace {
std::size_t Hash(std::uint64_t key) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    return static_cast<std::size_t>(key);
}
}  // namespace

ContactTracker::Listeners ContactTracker::Listeners::Of(GameObject* object, unsigned hook) {
    Listeners listeners;
    listeners.object = object;
    listeners.alive = Ref<GameObject>(object);
    listeners.hooks = object->ComponentHooks();
    listeners.active = object->activeInHierarchy();
    if (!hook) return listeners;
    int takers = 0;
    const auto& components = object->Components();
    for (std::size_t i = 0; i < components.size(); ++i)
        if (components[i]->MayOverride(hook) && ++takers == 1) {
            listeners.only = components[i].get();
            listeners.position = static_cast<std::uint32_t>(i);
        }
    // `only` was set at the first taker, so with two or more it must be cleared again. A non-null
    // `only` therefore means exactly one component may take the hook.
    if (takers == 1) listeners.onlyFor = hook;
    else listeners.only = nullptr;
    return listeners;
}

ContactTracker::Side ContactTracker::Side::Of(Collider* collider) {
    Side side;
    side.collider = collider;
    side.body = collider->attachedRigidbody();
    side.own = Listeners::Of(collider->gameObject());
    if (side.body && side.body->gameObject() != side.own.object) side.bodyObject = Listeners::Of(side.body->gameObject());
    return side;
}

// `capacity` must be a power of two, since `mask` replaces a modulo. It starts at 64 and only
// doubles.
void ContactTracker::Rehash(std::size_t capacity) {
    table.assign(capacity, -1);
    std::size_t mask = capacity - 1;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        std::size_t slot = Hash(pairs[i].key) & mask;
        while (table[slot] >= 0) slot = (slot + 1) & mask;
        table[slot] = static_cast<int>(i);
    }
}

int ContactTracker::Find(std::uint64_t key) const {
    if (table.empty()) return -1;
    std::size_t mask = table.size() - 1;
    for (std::size_t slot = Hash(key) & mask; table[slot] >= 0; slot = (slot + 1) & mask)
        if (pairs[static_cast<std::size_t>(table[slot])].key == key) return table[slot];
    return -1;
}

int ContactTracker::FindOrAdd(std::uint64_t key, Collider* a, Collider* b, bool trigger, int step) {
    // At least half the slots stay empty, so every probe ends at a -1. With 64 slots the 33rd pair
    // needs 66, so the table first grows to 128. Growing comes before the probe because it moves
    // entries.
    if (table.size() < 2 * (pairs.size() + 1)) Rehash(std::max<std::size_t>(64, table.size() * 2));
    if (int found = Find(key); found >= 0) return found;
    std::size_t mask = table.size() - 1;
    std::size_t slot = Hash(key) & mask;
    while (table[slot] >= 0) slot = (slot + 1) & mask;
    Pair pair;
    pair.key = key;
    pair.a = Ref<Collider>(a);
    pair.b = Ref<Collider>(b);
    pair.knownA = a;
    pair.knownB = b;
    pair.trigger = trigger;
    pair.firstStep = step;
    pair.seenStep = step;
    pairs.push_back(std::move(pair));
    table[slot] = static_cast<int>(pairs.size() - 1);
    return table[slot];
}

ContactTracker::Pair& ContactTracker::Touch(int index, int step) {
    Pair& pair = pairs[static_cast<std::size_t>(index)];
    if (pair.collectedStep != step) {
        pair.collectedStep = step;
        pair.impulse = glm::vec3(0.0f);
        pair.awake = false;
        pair.hasVelocity = false;
        pair.pointCount = 0;
        touched.push_back(index);
    }
    pair.seenStep = step;
    return pair;
}

void ContactTracker::GroupPoints() {
    // pointStart runs ahead as each pair's write cursor, then steps back to the pair's first point.
    int start = 0;
    for (int index : touched) {
        Pair& pair = pairs[static_cast<std::size_t>(index)];
        pair.pointStart = start;
        start += pair.pointCount;
    }
    sorted.resize(stepPoints.size());
    // Two pairs with 2 and 3 points start at 0 and 2; after this loop their cursors read 2 and 5,
    // and subtracting the counts restores 0 and 2. Each `pointCount` must equal the pair's entries
    // in `stepPoints`.
    for (const StepPoint& p : stepPoints)
        sorted[static_cast<std::size_t>(pairs[static_cast<std::size_t>(p.pair)].pointStart++)] = p.point;
    for (int index : touched) {
        Pair& pair = pairs[static_cast<std::size_t>(index)];
        pair.pointStart -= pair.pointCount;
    }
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
    // Without a removal no index has moved, so the table still holds.
    if (removed) Rehash(std::max<std::size_t>(64, table.size()));
}

}  // namespace Engine
