/*
 * Answers from a small array of remembered bones, emptied whenever the world's hierarchy change
 * count moves, and searches a bone's components only on a miss.
 */
#include "game/ragdoll/JointPresenceCache.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Joint.h"
#include "engine/physics/RigidBody.h"

namespace PIDRagdoll {

bool JointPresenceCache::HasJoint(const Engine::RigidBody& bone) {
    if (!world) world = bone.world();
    const std::uint64_t now = world->HierarchyChangeCount();
    if (now != answeredAt) {
        count = 0;
        answeredAt = now;
    }
    for (int i = 0; i < count; ++i)
        if (entries[static_cast<std::size_t>(i)].bone == &bone) return entries[static_cast<std::size_t>(i)].hasJoint;
    const bool hasJoint = bone.gameObject()->GetComponent<Engine::Joint>() != nullptr;
    // Bones past the eighth are still answered correctly, just searched for again on each call.
    if (count < kCapacity) entries[static_cast<std::size_t>(count++)] = {&bone, hasJoint};
    return hasJoint;
}

}  // namespace PIDRagdoll
