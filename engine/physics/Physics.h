/*
 * Free functions that pass ray, sphere and box queries, layer-pair settings and transform syncing
 * to whichever world is current at the moment of the call. They keep no state of their own. Left
 * at their defaults, the queries have no distance limit, accept every layer and follow the world's
 * own setting for triggers.
 */
#pragma once

#include <span>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

/// The queries of the current world's physics, in the spirit of a scripting API. Each forwards to
/// `PhysicsWorld::Current()`; see there for the semantics.
namespace Engine::Physics {

// The direction need not be unit length, since the world normalizes it and maxDistance stays in
// world units. On a miss the hit is left as it was.
inline bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance = kInfinity,
                    LayerMask layerMask = kAllLayers, QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return PhysicsWorld::Current().Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}
inline bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity, LayerMask layerMask = kAllLayers,
                    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return PhysicsWorld::Current().Raycast(ray, hit, maxDistance, layerMask, triggers);
}
// Allocates a result vector that grows until every hit fits, nearest first.
inline std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity, LayerMask layerMask = kAllLayers,
                                          QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return PhysicsWorld::Current().RaycastAll(ray, maxDistance, layerMask, triggers);
}
// Returns how many entries were written. When more colliders are hit than the span can hold, the
// nearest ones are kept.
inline int RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance = kInfinity,
                           LayerMask layerMask = kAllLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return PhysicsWorld::Current().RaycastNonAlloc(ray, results, maxDistance, layerMask, triggers);
}
// Colliders the sphere already overlaps at its origin are skipped, unlike in SphereCastNonAlloc.
inline bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit& hit,
                       float maxDistance = kInfinity, LayerMask layerMask = kAllLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return PhysicsWorld::Current().SphereCast(origin, radius, direction, hit, maxDistance, layerMask, triggers);
}
// Also reports colliders overlapping the sphere at its origin, with a normal pointing back against
// the direction.
inline int SphereCastNonAlloc(const glm::vec3& origin, float radius, const glm::vec3& direction,
                              std::span<RaycastHit> results, float maxDistance = kInfinity,
                              LayerMask layerMask = kAllLayers,
                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return PhysicsWorld::Current().SphereCastNonAlloc(origin, radius, direction, results, maxDistance, layerMask, triggers);
}
// The default orientation is the identity, as glm takes w first.
inline std::vector<Collider*> OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                         const glm::quat& orientation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                                         LayerMask layerMask = kAllLayers,
                                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return PhysicsWorld::Current().OverlapBox(center, halfExtents, orientation, layerMask, triggers);
}
inline void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true) {
    PhysicsWorld::Current().IgnoreLayerCollision(layerA, layerB, ignore);
}
inline bool GetIgnoreLayerCollision(int layerA, int layerB) {
    return PhysicsWorld::Current().GetIgnoreLayerCollision(layerA, layerB);
}
inline void SyncTransforms() { PhysicsWorld::Current().SyncTransforms(); }

}  // namespace Engine::Physics
