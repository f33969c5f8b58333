// Ray, sphere and overlap queries of PhysicsWorld. The single-hit and NonAlloc forms allocate
// nothing: hits go straight into the caller's buffer, kept nearest first, one per collider.

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include "engine/core/GameObject.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/DynamicsWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RayTraversal.h"
#include "engine/physics/RigidBody.h"

namespace Engine {

using namespace BulletMath;

namespace {

// The user index that marks a Bullet object whose user pointer is a RigidBody; with any other
// index the pointer is read as a Collider. Every cast of a user pointer below depends on this
// distinction.
constexpr int kBodyTag = 1;
// The far end of a cast is computed as origin plus direction times reach, which needs a finite
// number. An unlimited query therefore finds nothing beyond 100000 units.
constexpr float kFarAway = 1e5f;  ///< stands in for an infinite query distance

/// Inserts a hit into a buffer kept sorted by distance (equal distances keep arrival order),
/// one hit per collider (the nearer one), dropping the farthest when full.
void InsertHit(std::span<RaycastHit> out, int& count, const RaycastHit& hit) {
    // Looks for an earlier hit on the same collider. If that one is as near or nearer, the new hit
    // is discarded; otherwise the old one is removed by shifting the later entries down, and the
    // new hit is placed as if it were the first for its collider.
    for (int i = 0; i < count; ++i) {
        if (out[static_cast<std::size_t>(i)].collider != hit.collider) continue;
        if (out[static_cast<std::size_t>(i)].distance <= hit.distance) return;
        for (int j = i; j + 1 < count; ++j) out[static_cast<std::size_t>(j)] = out[static_cast<std::size_t>(j) + 1];
        --count;
        break;
    }
    int capacity = static_cast<int>(out.size());
    if (capacity == 0) return;
    // A full buffer refuses a hit no nearer than its last entry, so on a tie the earlier arrival
    // stays.
    if (count == capacity && out[static_cast<std::size_t>(count - 1)].distance <= hit.distance) return;
    // Starts at the first unused place, or at the last entry when full, which is then overwritten.
    // With room for three and distances 1, 4, 6, a new hit at 3 moves 4 over 6 and lands in the
    // middle, leaving 1, 3, 4.
    int slot = count < capacity ? count : capacity - 1;
    while (slot > 0 && out[static_cast<std::size_t>(slot - 1)].distance > hit.distance) {
        out[static_cast<std::size_t>(slot)] = out[static_cast<std::size_t>(slot - 1)];
        --slot;
    }
    out[static_cast<std::size_t>(slot)] = hit;
    if (count < capacity) ++count;
}

glm::vec3 FacingNormal(glm::vec3 normal, const glm::vec3& direction) {
    float length = glm::length(normal);
    // Written as a negated comparison so that a NaN length also takes this branch; a normal too
    // short to normalize is replaced by one facing back along the cast.
    if (!(length > 1e-6f)) return -direction;
    normal /= length;
    // Flips a normal that points along the cast, so a surface struck from behind still reports a
    // normal facing the caster.
    return glm::dot(normal, direction) > 0.0f ? -normal : normal;
}

}  // namespace

// What a query accepts. The collectors keep a reference to it, so it must live until the cast
// returns.
struct PhysicsWorld::QueryFilter {
    LayerMask layerMask = kAllLayers;
    bool triggers = true;
};

// An explicit Collide wins over the world's setting, UseGlobal defers to it, and any other value
// leaves triggers out.
bool PhysicsWorld::HitsTriggers(QueryTriggerInteraction triggers) const {
    return triggers == QueryTriggerInteraction::Collide ||
           (triggers == QueryTriggerInteraction::UseGlobal && config.queriesHitTriggers);
}

// The precise per-collider test, used on single colliders and on each part of a body. The null
// check comes first because the rest dereferences the collider, and a collider registered with
// another world is refused.
bool PhysicsWorld::PassesQuery(const Collider* collider, const QueryFilter& filter) const {
    if (!collider || collider->physics != this) return false;
    if (collider->trigger && !filter.triggers) return false;
    return filter.layerMask.Contains(collider->gameObject()->layer());
}

/// Takes a ray's hits into the caller's buffer, nearest first, one per collider.
class PhysicsWorld::RayCollector final : public btCollisionWorld::RayResultCallback {
public:
    RayCollector(PhysicsWorld& w, const QueryFilter& f, std::span<RaycastHit> o, glm::vec3 from, glm::vec3 d, float r)
        : world(w), filter(f), out(o), origin(from), direction(d), reach(r) {}

    int Count() const { return count; }

    // Coarse test made before the shape is examined. A body passes as soon as its layerBits share
    // one bit with the mask, so a single part can still be on an unwanted layer; addSingleResult
    // checks the part actually hit.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object->getUserIndex() == kBodyTag)
            return (static_cast<const RigidBody*>(object->getUserPointer())->layerBits & filter.layerMask.bits()) != 0;
        return world.PassesQuery(static_cast<const Collider*>(object->getUserPointer()), filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        // The index tells ColliderOf which piece of the object was hit; -1 stands for a hit that
        // carries no shape information.
        int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        Collider* collider = world.ColliderOf(result.m_collisionObject, child);
        // Returning the fraction unchanged leaves the ray at its current length, so a rejected
        // collider does not hide what lies behind it.
        if (!world.PassesQuery(collider, filter)) return m_closestHitFraction;
        RaycastHit hit;
        // The fraction runs from 0 to 1 over the whole reach: 0.25 on a reach of 40 is a distance
        // of 10.
        hit.distance = result.m_hitFraction * reach;
        hit.point = origin + direction * hit.distance;
        // Bullet may report the normal in the object's own axes; the object's rotation then brings
        // it into world space.
        btVector3 normal = normalInWorldSpace
                               ? result.m_hitNormalLocal
                               : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        hit.normal = FacingNormal(ToGlm(normal), direction);
        hit.collider = collider;
        hit.rigidbody = collider->attachedRigidbody();
        InsertHit(out, count, hit);
        // Bullet's hasHit tests this pointer, so it has to be set for the callback to count as
        // having hit something.
        m_collisionObject = result.m_collisionObject;
        // With room for one hit only the nearest matters, so Bullet may stop farther tests.
        if (out.size() == 1) m_closestHitFraction = result.m_hitFraction;
        // With room for several hits the fraction is not shortened here, so farther colliders
        // continue to be reported.
        return m_closestHitFraction;
    }

private:
    PhysicsWorld& world;
    const QueryFilter& filter;
    std::span<RaycastHit> out;
    glm::vec3 origin, direction;
    float reach;
    int count = 0;
};

namespace {

/// A ray's unit direction and reach, or nothing for a ray that can hit nothing.
std::optional<std::pair<glm::vec3, float>> RayCourse(const Ray& ray, float maxDistance) {
    float length = glm::length(ray.direction);
    // The negated comparisons also reject NaN. A maximum distance of zero is refused here, whereas
    // CastSphere accepts it.
    if (!(length > 1e-6f) || !(maxDistance > 0.0f) || !IsFinite(ray.origin)) return std::nullopt;
    // Dividing by the length keeps maxDistance in world units: a direction of length 2 with a
    // limit of 10 still reaches 10 units, not 20.
    return std::pair{ray.direction / length, std::isfinite(maxDistance) ? maxDistance : kFarAway};
}

}  // namespace

// Shared by the single-ray queries. The ray is checked before BeginQuery, so one that can hit
// nothing costs no preparation, and the size of the results span decides how many hits are kept.
int PhysicsWorld::CastRay(const Ray& ray, float maxDistance, const QueryFilter& filter, std::span<RaycastHit> results) {
    const auto course = RayCourse(ray, maxDistance);
    if (!course) return 0;
    BeginQuery();
    const auto [direction, reach] = *course;
    RayCollector collector(*this, filter, results, ray.origin, direction, reach);
    RayTestWorld(*broadphase, BulletMath::ToBt(ray.origin), BulletMath::ToBt(ray.origin + direction * reach), collector);
    return collector.Count();
}

// Casts many rays, handing them to the broadphase in batches of at most kMaxRayTests. Each probe
// receives its nearest hit in place, and its found flag tells whether that hit was written.
void PhysicsWorld::RaycastEach(std::span<RayProbe> probes, LayerMask layerMask, QueryTriggerInteraction triggers) {
    const QueryFilter filter{layerMask, HitsTriggers(triggers)};
    for (std::size_t first = 0; first < probes.size(); first += kMaxRayTests) {
        const std::span<RayProbe> batch = probes.subspan(first, std::min(kMaxRayTests, probes.size() - first));
        // Fixed arrays keep a batch free of heap allocation, and collectors stay at fixed
        // addresses, which matters because each test holds a pointer to its collector. The
        // optionals leave slots without a usable ray unconstructed.
        std::array<std::optional<RayCollector>, kMaxRayTests> collectors;
        std::array<RayTest, kMaxRayTests> tests;
        std::array<RayProbe*, kMaxRayTests> asked{};
        std::size_t count = 0;
        for (RayProbe& probe : batch) {
            // Cleared before the ray is checked, so a probe with an unusable ray does not keep the
            // answer of an earlier call.
            probe.found = false;
            const auto course = RayCourse(probe.ray, probe.maxDistance);
            if (!course) continue;
            // Runs once per batch, at its first usable ray, and not at all for a batch without
            // one.
            if (count == 0) BeginQuery();
            const auto [direction, reach] = *course;
            RayCollector& collector = collectors[count].emplace(*this, filter, std::span<RaycastHit>(&probe.hit, 1),
                                                                probe.ray.origin, direction, reach);
            tests[count] = {BulletMath::ToBt(probe.ray.origin), BulletMath::ToBt(probe.ray.origin + direction * reach),
                            &collector};
            // Usable rays are packed together, so their index differs from the probe's. If the
            // second of three probes is unusable, asked holds the first and third at 0 and 1, and
            // the answers are copied back through it.
            asked[count++] = &probe;
        }
        if (count == 0) continue;
        RayTestWorld(*broadphase, std::span<const RayTest>(tests.data(), count));
        for (std::size_t i = 0; i < count; ++i) asked[i]->found = collectors[i]->Count() > 0;
    }
}

// Shared by the sphere queries. includeStartOverlaps decides what happens to colliders already
// touching the sphere at its origin: reported when true, ignored when false.
int PhysicsWorld::CastSphere(const glm::vec3& origin, float radius, const glm::vec3& rawDirection, float maxDistance,
                             const QueryFilter& filter, std::span<RaycastHit> results, bool includeStartOverlaps) {
    float length = glm::length(rawDirection);
    // A maximum distance of zero is allowed and leaves the start position to be tested, but the
    // radius must be positive.
    if (!(length > 1e-6f) || !(maxDistance >= 0.0f) || !(radius > 0.0f) || !IsFinite(origin)) return 0;
    BeginQuery();
    glm::vec3 direction = rawDirection / length;
    float reach = std::isfinite(maxDistance) ? maxDistance : kFarAway;

    struct Collector final : btCollisionWorld::ConvexResultCallback {
        PhysicsWorld& world;
        const QueryFilter& filter;
        std::span<RaycastHit> out;
        glm::vec3 origin, direction;
        float radius, reach;
        bool includeStart;
        int count = 0;
        Collector(PhysicsWorld& w, const QueryFilter& f, std::span<RaycastHit> o, glm::vec3 from, glm::vec3 d, float r,
                  float length, bool start)
            : world(w), filter(f), out(o), origin(from), direction(d), radius(r), reach(length), includeStart(start) {}

        /// Colliders overlapping the sphere where it starts; the sweep alone may miss those
        /// that contain it.
        void AddStartOverlap(Collider* collider) {
            // Static-only colliders are left to addSingleResult, which recognizes their start
            // overlap by a hit fraction of zero.
            if (!world.PassesQuery(collider, filter) || collider->IsStaticOnly()) return;
            glm::vec3 nearest = collider->ClosestPoint(origin);
            // The sphere overlaps the collider when the nearest point is within the radius: with
            // radius 0.5, a point 0.4 away counts as a hit at distance 0.
            if (glm::length(nearest - origin) > radius) return;
            RaycastHit hit;
            hit.point = nearest;
            hit.normal = -direction;
            hit.distance = 0.0f;
            hit.collider = collider;
            hit.rigidbody = collider->attachedRigidbody();
            InsertHit(out, count, hit);
        }

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            bool passes = object->getUserIndex() == kBodyTag
                              ? (static_cast<const RigidBody*>(object->getUserPointer())->layerBits & filter.layerMask.bits()) != 0
                              : world.PassesQuery(static_cast<const Collider*>(object->getUserPointer()), filter);
            // The broadphase filter doubles as the place where start overlaps are gathered, since
            // it sees each candidate whether or not the sweep later reports it. A collider offered
            // twice is harmless, as InsertHit keeps one entry per collider.
            if (passes && includeStart) {
                // Bullet declares needsCollision const, while recording an overlap changes the hit
                // count.
                auto* self = const_cast<Collector*>(this);
                if (object->getUserIndex() == kBodyTag)
                    for (Collider* part : static_cast<const RigidBody*>(object->getUserPointer())->parts)
                        self->AddStartOverlap(part);
                else
                    self->AddStartOverlap(static_cast<Collider*>(object->getUserPointer()));
            }
            return passes;
        }

        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
            int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
            Collider* collider = world.ColliderOf(result.m_hitCollisionObject, child);
            if (!world.PassesQuery(collider, filter)) return m_closestHitFraction;
            // Tells a collider touched at the origin from one reached along the way. Static-only
            // colliders are judged by the hit fraction, the others by the same nearest-point
            // distance as AddStartOverlap, so both places agree on what is a start overlap.
            bool atStart = collider->IsStaticOnly()
                               ? result.m_hitFraction <= 0.0f
                               : glm::length(collider->ClosestPoint(origin) - origin) <= radius;
            if (atStart) {
                // Only static-only colliders are recorded here; the others were already added by
                // AddStartOverlap through needsCollision.
                if (includeStart && collider->IsStaticOnly()) {
                    RaycastHit hit;
                    hit.point = ToGlm(result.m_hitPointLocal);
                    hit.normal = -direction;
                    hit.collider = collider;
                    hit.rigidbody = collider->attachedRigidbody();
                    InsertHit(out, count, hit);
                }
                // The fraction stays as it was, so the sweep goes on to colliders beyond the one
                // it started in.
                return m_closestHitFraction;
            }
            RaycastHit hit;
            // This is how far the sphere's centre travels before contact, not the distance from
            // the origin to the contact point.
            hit.distance = result.m_hitFraction * reach;
            // Despite its name, Bullet fills this field in world space for convex sweeps, so
            // unlike the normal it needs no transform.
            hit.point = ToGlm(result.m_hitPointLocal);
            btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                                  : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                        result.m_hitNormalLocal;
            hit.normal = FacingNormal(ToGlm(normal), direction);
            hit.collider = collider;
            hit.rigidbody = collider->attachedRigidbody();
            InsertHit(out, count, hit);
            // Shortening the sweep is limited to queries that want one hit and ignore start
            // overlaps. When they are wanted, a collider met later may still overlap the origin
            // and belong ahead of this hit.
            if (out.size() == 1 && !includeStart) m_closestHitFraction = result.m_hitFraction;
            return m_closestHitFraction;
        }
    } collector(*this, filter, results, origin, direction, radius, reach, includeStartOverlaps);

    btSphereShape sphere(radius);
    btTransform from(btQuaternion::getIdentity(), BulletMath::ToBt(origin));
    // With a maximum distance of 0 the target is placed 0.00001 ahead, giving the sweep a
    // direction, while reach remains 0 and so do the reported distances.
    btTransform to(btQuaternion::getIdentity(), BulletMath::ToBt(origin + direction * std::max(reach, 1e-5f)));
    dynamics->convexSweepTest(&sphere, from, to, collector, 0.0f);
    return collector.count;
}

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask layerMask,
                           QueryTriggerInteraction triggers) {
    // The filter is a temporary that lasts until the full expression ends, long enough for the
    // collector's reference. The caller's hit serves as a buffer of one and is written only when
    // something is struck.
    return CastRay(ray, maxDistance, {layerMask, HitsTriggers(triggers)}, std::span<RaycastHit>(&hit, 1)) > 0;
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                           LayerMask layerMask, QueryTriggerInteraction triggers) {
    return Raycast(Ray{origin, direction}, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, LayerMask layerMask,
                                                 QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> hits(64);
    for (;;) {
        int count = CastRay(ray, maxDistance, {layerMask, HitsTriggers(triggers)}, hits);
        // A buffer with room left proves that nothing was dropped. A full one cannot tell, so
        // exactly 64 hits lead to a second cast with 256 places, then 1024 and so on.
        if (count < static_cast<int>(hits.size())) {
            hits.resize(static_cast<std::size_t>(count));
            return hits;
        }
        hits.resize(hits.size() * 4);
    }
}

int PhysicsWorld::RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance,
                                  LayerMask layerMask, QueryTriggerInteraction triggers) {
    return CastRay(ray, maxDistance, {layerMask, HitsTriggers(triggers)}, results);
}

bool PhysicsWorld::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit& hit,
                              float maxDistance, LayerMask layerMask, QueryTriggerInteraction triggers) {
    // The final false makes the sphere pass over colliders it already overlaps, so the hit is the
    // first one met while moving.
    return CastSphere(origin, radius, direction, maxDistance, {layerMask, HitsTriggers(triggers)},
                      std::span<RaycastHit>(&hit, 1), false) > 0;
}

std::vector<RaycastHit> PhysicsWorld::SphereCastAll(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                                    float maxDistance, LayerMask layerMask,
                                                    QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> hits(64);
    for (;;) {
        // Start overlaps are included, and the same rule as in RaycastAll applies: a full buffer
        // means another sweep with four times the room.
        int count = CastSphere(origin, radius, direction, maxDistance, {layerMask, HitsTriggers(triggers)}, hits, true);
        if (count < static_cast<int>(hits.size())) {
            hits.resize(static_cast<std::size_t>(count));
            return hits;
        }
        hits.resize(hits.size() * 4);
    }
}

int PhysicsWorld::SphereCastNonAlloc(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                     std::span<RaycastHit> results, float maxDistance, LayerMask layerMask,
                                     QueryTriggerInteraction triggers) {
    // The return value never exceeds the span's size, and an empty span gives 0.
    return CastSphere(origin, radius, direction, maxDistance, {layerMask, HitsTriggers(triggers)}, results, true);
}

namespace {

/// Whether a convex shape overlaps another shape (convex, or a triangle mesh), by GJK.
bool ShapesOverlap(const btConvexShape* probe, const btTransform& probeFrame, const btCollisionShape* shape,
                   const btTransform& frame) {
    // Captures nothing, so it converts to the plain function pointer that the triangle callback
    // below stores.
    auto convexOverlap = [](const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb) {
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver depth;
        btGjkPairDetector detector(a, b, &simplex, &depth);
        btGjkPairDetector::ClosestPointInput input;
        input.m_transformA = ta;
        input.m_transformB = tb;
        btPointCollector result;
        detector.getClosestPoints(input, result, nullptr);
        // Exact contact at distance 0 counts as overlap, and negative distances mean penetration.
        return result.m_hasResult && result.m_distance <= 0.0f;
    };
    if (shape->isConvex()) return convexOverlap(probe, probeFrame, static_cast<const btConvexShape*>(shape), frame);
    // A shape that is neither convex nor concave, such as a compound, gives no overlap here;
    // OverlapBox passes the children of a body with several parts one at a time.
    if (!shape->isConcave()) return false;
    struct Triangles final : btTriangleCallback {
        const btConvexShape* probe;
        btTransform probeFrame, frame;
        bool (*test)(const btConvexShape*, const btTransform&, const btConvexShape*, const btTransform&);
        bool found = false;
        void processTriangle(btVector3* t, int, int) override {
            // The callback has no way to stop the traversal, so once a triangle overlaps, the
            // remaining ones are skipped cheaply.
            if (found) return;
            btTriangleShape triangle(t[0], t[1], t[2]);
            found = test(probe, probeFrame, &triangle, frame);
        }
    } triangles;
    triangles.probe = probe;
    triangles.probeFrame = probeFrame;
    triangles.frame = frame;
    triangles.test = convexOverlap;
    btVector3 lo, hi;
    // The bounds must be in the mesh's own space, where its triangles are stored. For unrotated
    // frames with the mesh at x = 10 and the probe at x = 12, they are centred on x = 2.
    probe->getAabb(frame.inverse() * probeFrame, lo, hi);
    static_cast<const btConcaveShape*>(shape)->processAllTriangles(&triangles, lo, hi);
    return triangles.found;
}

}  // namespace

std::vector<Collider*> PhysicsWorld::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                                const glm::quat& orientation, LayerMask layerMask,
                                                QueryTriggerInteraction triggers) {
    std::vector<Collider*> found;
    if (!IsFinite(center) || !IsFinite(halfExtents) || !IsFinite(orientation)) return found;
    BeginQuery();
    QueryFilter filter{layerMask, HitsTriggers(triggers)};
    // Negative extents count as their positive size, and a flat or zero side is widened to half of
    // kMinimumSize so the box keeps some volume.
    glm::vec3 half = glm::max(glm::abs(halfExtents), glm::vec3(Collider::kMinimumSize * 0.5f));
    btBoxShape box(BulletMath::ToBt(half));
    // Without a collision margin, the GJK test measures against the box's exact faces and corners.
    box.setMargin(0.0f);
    btTransform boxFrame = BulletMath::ToBt(center, glm::normalize(orientation));
    btVector3 lo, hi;
    box.getAabb(boxFrame, lo, hi);
    struct Candidates final : btBroadphaseAabbCallback {
        std::vector<const btCollisionObject*> objects;
        bool process(const btBroadphaseProxy* proxy) override {
            objects.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
    } candidates;
    // Yields only objects whose bounding boxes meet the query's, so each candidate still needs the
    // exact shape test below.
    dynamics->getBroadphase()->aabbTest(lo, hi, candidates);
    for (const btCollisionObject* object : candidates.objects) {
        const btTransform& frame = object->getWorldTransform();
        if (object->getUserIndex() != kBodyTag) {
            auto* collider = static_cast<Collider*>(object->getUserPointer());
            if (PassesQuery(collider, filter) && ShapesOverlap(&box, boxFrame, object->getCollisionShape(), frame))
                found.push_back(collider);
            continue;
        }
        auto* body = static_cast<RigidBody*>(object->getUserPointer());
        const btCollisionShape* shape = object->getCollisionShape();
        // Part i of a body corresponds to child i of its compound shape; the child lookup below
        // relies on both keeping the same order.
        for (std::size_t i = 0; i < body->parts.size(); ++i) {
            Collider* part = body->parts[i];
            if (!PassesQuery(part, filter)) continue;
            // With a single part, the object's shape is tested directly, without treating it as a
            // compound.
            if (body->parts.size() == 1) {
                if (ShapesOverlap(&box, boxFrame, shape, frame)) found.push_back(part);
                continue;
            }
            auto* compound = static_cast<const btCompoundShape*>(shape);
            // Child transforms are relative to the body, so the body's frame is applied on the
            // left to place the child in the world.
            if (ShapesOverlap(&box, boxFrame, compound->getChildShape(static_cast<int>(i)),
                              frame * compound->getChildTransform(static_cast<int>(i))))
                found.push_back(part);
        }
    }
    // Ordering by instance ID makes the result independent of the order in which the broadphase
    // visits objects.
    std::sort(found.begin(), found.end(), [](const Collider* a, const Collider* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    return found;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, LayerMask layerMask,
                                                   QueryTriggerInteraction triggers) {
    std::vector<Collider*> found;
    // A radius of zero is allowed and asks which colliders touch the point; a negative or NaN
    // radius finds nothing.
    if (!IsFinite(center) || !(radius >= 0.0f)) return found;
    BeginQuery();
    QueryFilter filter{layerMask, HitsTriggers(triggers)};
    struct Candidates final : btBroadphaseAabbCallback {
        std::vector<const btCollisionObject*> objects;
        bool process(const btBroadphaseProxy* proxy) override {
            objects.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
    } candidates;
    btVector3 reach(radius, radius, radius);
    // The broadphase is asked with the cube around the sphere, which also admits things near its
    // corners. For radius 1, a nearest point offset by (0.9, 0.9, 0) is inside the cube but about
    // 1.27 away, so consider rejects it.
    dynamics->getBroadphase()->aabbTest(BulletMath::ToBt(center) - reach, BulletMath::ToBt(center) + reach, candidates);
    auto consider = [&](Collider* collider) {
        if (PassesQuery(collider, filter) && glm::length(collider->ClosestPoint(center) - center) <= radius)
            found.push_back(collider);
    };
    for (const btCollisionObject* object : candidates.objects) {
        // A body is expanded into its parts, each filtered and measured separately, so several
        // colliders of one body can appear in the result.
        if (object->getUserIndex() == kBodyTag)
            for (Collider* part : static_cast<RigidBody*>(object->getUserPointer())->parts) consider(part);
        else
            consider(static_cast<Collider*>(object->getUserPointer()));
    }
    std::sort(found.begin(), found.end(), [](const Collider* a, const Collider* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    return found;
}

}  // namespace Engine
