#pragma once

// Internal to engine/physics: world ray tests over Bullet's broadphase.

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletCollisionCommon.h>

#include <cstddef>
#include <span>

namespace Engine {

/// As `btCollisionWorld::rayTest` (every object whose bounds the segment crosses and that
/// `callback` wants, nearest hits narrowing the search), except that plain boxes are met in
/// closed form: Bullet meets every convex shape with an iterative convex cast, most of the
/// cost of the short probes a walker makes each step. Rays that start inside a box, and every
/// other shape, still go to Bullet. The broadphase's trees are walked here, node for node in
/// Bullet's order, so objects reach `callback` exactly as Bullet's walk would hand them over.
void RayTestWorld(btDbvtBroadphase& broadphase, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& callback);

/// One segment of a batch and the callback that takes its objects.
struct RayTest {
    btVector3 from, to;
    btCollisionWorld::RayResultCallback* callback = nullptr;
};
inline constexpr std::size_t kMaxRayTests = 8;

/// `RayTestWorld` for each of up to `kMaxRayTests` segments (the rest are ignored), all in one
/// walk over the trees: each callback is handed exactly what its own `RayTestWorld` would hand
/// it, in the same order. Segments near each other share most of the walk.
void RayTestWorld(btDbvtBroadphase& broadphase, std::span<const RayTest> tests);

/// Points `callback` along the segment `from`–`to` as `btCollisionWorld::rayTest` does before its
/// walk: the inverse direction, its signs and the length the node tests clip against.
void AimRay(btBroadphaseRayCallback& callback, const btVector3& from, const btVector3& to);

/// Where the segment `from`–`to` enters a box (half extents `half`, posed by `frame`): the
/// fraction along it and the face's outward normal in world space. False when it misses the box
/// or starts inside it.
bool RayEntersBox(const btVector3& half, const btTransform& frame, const btVector3& from, const btVector3& to,
                  btScalar& fraction, btVector3& normal);

}  // namespace Engine
