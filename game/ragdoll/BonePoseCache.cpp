/*
 * Answers pose reads from a small table: both readers search it for the bone, then fill rotation
 * or position separately on first demand, and fall back to the body itself when the search yields
 * nothing.
 */
#include "game/ragdoll/BonePoseCache.h"

#include "engine/physics/RigidBody.h"

namespace PIDRagdoll {

BonePoseCache::Entry* BonePoseCache::Find(const Engine::RigidBody& bone) {
    if (!active) return nullptr;
    for (int i = 0; i < count; ++i)
        if (entries[static_cast<std::size_t>(i)].bone == &bone) return &entries[static_cast<std::size_t>(i)];
    if (count == kCapacity) return nullptr;
    Entry& entry = entries[static_cast<std::size_t>(count++)];
    // Begin resets only the count, so a reused slot still holds an earlier step's pose and flags
    // until it is wiped here.
    entry = Entry{};
    entry.bone = &bone;
    return &entry;
}

glm::quat BonePoseCache::Rotation(const Engine::RigidBody& bone) {
    Entry* entry = Find(bone);
    if (!entry) return bone.rotation();
    if (!entry->hasRotation) {
        entry->rotation = bone.rotation();
        entry->hasRotation = true;
    }
    return entry->rotation;
}

glm::vec3 BonePoseCache::Position(const Engine::RigidBody& bone) {
    Entry* entry = Find(bone);
    if (!entry) return bone.position();
    if (!entry->hasPosition) {
        entry->position = bone.position();
        entry->hasPosition = true;
    }
    return entry->position;
}

}  // namespace PIDRagdoll
