#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Ray.h"
#include "engine/core/World.h"
#include "engine/physics/BodyList.h"
#include "engine/physics/ColliderList.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsTypes.h"

struct btDbvtBroadphase;
class btVector3;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionShape;
class btDiscreteDynamicsWorld;
class btDefaultCollisionConfiguration;
class btOverlapFilterCallback;
class btRigidBody;
class btSequentialImpulseConstraintSolver;

namespace Engine {

class Collider;
class ContactTracker;
struct BodyDescription;
struct BodyShape;
class DynamicsWorld;
class Joint;
class RigidBody;

/// The rigid-body simulation of one `World`, on Bullet. Installed on a world by the first physics
/// component that needs it (`PhysicsWorld::Of`), configured from `PhysicsSettings`.
///
/// Each physics step (`Simulate`, after the components' FixedUpdate):
///  1. changes since the last step reach Bullet: rebuilt bodies and colliders, moved transforms
///     (teleports), kinematic targets, layer changes;
///  2. Bullet runs exactly one internal step of `fixedDeltaTime` (no sub-steps); contact points
///     of collider pairs that must not touch (layer matrix, `excludeLayers`) are dropped between
///     its collision detection and its solver;
///  3. simulated bodies write their poses back to their transforms (parents before children);
///  4. joints that broke are removed; then the step's reports are delivered (below).
/// Queries bring Bullet up to date first, so they see every move made since the last step: a
/// query between steps sees the bodies where the last step left them, plus whatever was added,
/// rebuilt or moved by hand since. Bullet computes bounds before its bodies move, so the bounds
/// of the bodies awake in a step are refreshed once after it: by the step itself in a world that
/// was queried since the step before (queries come every step in a game), else by the first
/// query that follows, if any; a world no query looks at never pays for it.
///
/// Report delivery order. After the step, every collider pair in contact is a record kept in
/// the order the pair began touching (pairs that began in the same step follow Bullet's manifold
/// order, which is deterministic). One walk over these records delivers, per pair:
///  - solid pairs: `OnCollisionExit` when the pair stopped touching this step, `OnCollisionEnter`
///    when it began this step, else `OnCollisionStay` (only while one of the two bodies is awake);
///  - trigger pairs (either collider a trigger): `OnTriggerExit` / `OnTriggerEnter` with the
///    other collider.
/// Each report goes first to the side whose collider was created first, then to the other side;
/// per side, to the enabled components of the collider's object in component order, then to
/// those of its body's object when that is another object. A collider that is disabled ends its
/// pairs with an exit in the next step; a destroyed one ends them silently (there is no longer a
/// collider to name).
class PhysicsWorld final : public WorldSystem {
public:
    PhysicsWorld(World& world, const PhysicsSettings& settings);
    ~PhysicsWorld() override;

    /// The physics of `world`, installed with the project settings on first use.
    static PhysicsWorld& Of(World& world);
    /// The physics of the current world.
    static PhysicsWorld& Current();
    /// Settings every newly installed physics world starts with (the app loads them from
    /// content/Settings/Physics.json at start-up); layer names resolve through them.
    /// Also makes the layer names usable in templates.
    static void SetProjectSettings(const PhysicsSettings& settings);
    static const PhysicsSettings& ProjectSettings();
    /// Loads the project settings from the resource tree; false (with an error logged, and the
    /// current settings kept) when the file is missing or malformed.
    static bool LoadProjectSettings(const std::string& resourcePath = "Settings/Physics");

    void Configure(const PhysicsSettings& settings);
    const PhysicsSettings& settings() const { return config; }
    glm::vec3 gravity() const { return config.gravity; }
    void SetGravity(const glm::vec3& value);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    /// Whether two colliders may touch: both registered, not parts of the same body, layers
    /// allowed by the matrix and by each one's `excludeLayers`.
    bool CanCollide(const Collider& a, const Collider& b) const;

    /// Brings Bullet up to date with every transform and component change now.
    void SyncTransforms();
    int stepCount() const { return steps; }
    /// Bullet's own world under this layer, for measurements against bare Bullet. Read it only:
    /// the layer does not see changes made to it directly.
    btDiscreteDynamicsWorld& bullet();

    // Queries. Layer masks test the layer of the collider's own object; triggers are reported
    // as `triggers` says. Directions need not be unit length (zero directions hit nothing).

    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity, LayerMask layerMask = kAllLayers,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance = kInfinity,
                 LayerMask layerMask = kAllLayers,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Every collider on the ray, nearest first.
    std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                       LayerMask layerMask = kAllLayers,
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// The nearest `results.size()` colliders on the ray, nearest first; returns how many were
    /// written. Allocates nothing.
    int RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance = kInfinity,
                        LayerMask layerMask = kAllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Brings Bullet up to date exactly as the start of a query does, without querying: code that
    /// reads bodies and then batches its queries for later calls this where the first query was.
    void PrepareQueries() { BeginQuery(); }
    /// One ray of `RaycastEach`: asked with `ray` and `maxDistance`, answered in `found` and `hit`.
    struct RayProbe {
        Ray ray;
        float maxDistance = kInfinity;
        bool found = false;
        RaycastHit hit;
    };
    /// Each probe answered exactly as its own `Raycast` would answer it, up to eight rays to one
    /// walk over the broadphase: a few rays near each other (a walker's ground probes) share most
    /// of it. Allocates nothing.
    void RaycastEach(std::span<RayProbe> probes, LayerMask layerMask = kAllLayers,
                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// The first collider a sphere meets moving from `origin` along `direction`; colliders the
    /// sphere already overlaps at the start are not reported.
    bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit& hit,
                    float maxDistance = kInfinity, LayerMask layerMask = kAllLayers,
                    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Every collider on the sphere's path, nearest first, one hit per collider. Colliders
    /// overlapping the sphere at the start are reported at distance 0, with their point nearest
    /// to the origin and the normal against `direction`.
    std::vector<RaycastHit> SphereCastAll(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                          float maxDistance = kInfinity, LayerMask layerMask = kAllLayers,
                                          QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// As `SphereCastAll`, writing at most `results.size()` hits (the nearest ones), nearest
    /// first; returns how many were written. Allocates nothing.
    int SphereCastNonAlloc(const glm::vec3& origin, float radius, const glm::vec3& direction,
                           std::span<RaycastHit> results, float maxDistance = kInfinity,
                           LayerMask layerMask = kAllLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Colliders overlapping a box (half sizes, world orientation), in hierarchy-independent
    /// but deterministic order.
    std::vector<Collider*> OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                      const glm::quat& orientation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                                      LayerMask layerMask = kAllLayers,
                                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius, LayerMask layerMask = kAllLayers,
                                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    void Simulate(float fixedDeltaTime) override;
    void Animate(float deltaTime, float unscaledDeltaTime) override;

private:
    friend class Collider;
    friend class RigidBody;
    friend class Joint;
    friend class DynamicsWorld;
    friend class ContactTracker;
    class PairFilter;
    struct QueryFilter;
    class RayCollector;

    // Registration (components call these from OnEnable / OnDisable and their setters).
    void Register(Collider* collider);
    void Unregister(Collider* collider);
    void MarkDirty(Collider* collider);
    void Register(RigidBody* body);
    void Unregister(RigidBody* body);
    void MarkDirty(RigidBody* body);
    /// Sets the body a collider follows, keeping each body's count of its followers.
    void Attach(Collider* collider, RigidBody* body);
    void Register(Joint* joint);
    void Unregister(Joint* joint);
    void MarkDirty(Joint* joint);

    // Bringing Bullet up to date.
    void FlushChanges();
    void Rehome(Collider* collider);
    void RebuildCollider(Collider* collider);
    void RebuildBody(RigidBody* body);
    void ReleaseParts(RigidBody* body);
    BodyDescription DescribeBody(const RigidBody* body) const;
    void StoreBuild(RigidBody* body, const BodyDescription& description, BodyShape shape);
    void InsertBody(RigidBody* body, const btVector3& velocity, const btVector3& spin);
    void RebuildJoint(Joint* joint);
    void RemoveConstraint(Joint* joint);
    void DetachJointsOf(RigidBody* body);
    void PushTransforms(bool applyTargets);
    void PushOwnedObjects(const ColliderList& objects);
    void AddOwned(Collider* collider);
    void RemoveOwned(Collider* collider);
    void PollLayers();
    void BuildWriteOrder();
    void WriteBack();
    void RemoveBrokenJoints();
    void RefreshFilterMasks(RigidBody* body);

    // Filtering.
    bool ObjectsMayCollide(const btCollisionObject* a, const btCollisionObject* b) const;
    bool CollidersMayTouch(const Collider* a, const Collider* b) const;
    bool BodyMayTouch(const btCollisionObject* body, const btCollisionObject* other, int childIndex) const;
    Collider* ColliderOf(const btCollisionObject* object, int childIndex) const;
    /// A collision object's second user index: the instance id of its only collider, or this when
    /// it has none or several (a compound body). Reports name a pair by two of them.
    static constexpr int kNoSoleCollider = -1;
    static void SetSoleCollider(btCollisionObject& object, const Collider* collider);
    void FilterContactPoints();

    // Queries.
    bool HitsTriggers(QueryTriggerInteraction triggers) const;
    bool PassesQuery(const Collider* collider, const QueryFilter& filter) const;
    void BeginQuery();
    void RefreshBounds();
    int CastSphere(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                   const QueryFilter& filter, std::span<RaycastHit> results, bool includeStartOverlaps);
    int CastRay(const Ray& ray, float maxDistance, const QueryFilter& filter, std::span<RaycastHit> results);

    // Reports.
    void CollectReports();
    /// Both colliders still in the world and asleep (or static): their contact is unchanged.
    bool Dormant(const Collider* a, const Collider* b) const;
    void DeliverReports();
    /// Moves on whenever something may have changed which colliders are alive, what body they
    /// report, or which components their objects carry (see `ContactTracker::Pair::sidesStamp`).
    std::uint64_t ReportStamp() const { return scene.HierarchyChangeCount() + colliderChanges; }

    World& scene;  ///< the world whose objects this simulates
    PhysicsSettings config;
    std::array<LayerMaskBits, 32> matrix{};
    std::unique_ptr<btDefaultCollisionConfiguration> collisionConfiguration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;  ///< a tree: the ray queries walk it directly
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<DynamicsWorld> dynamics;
    std::unique_ptr<btOverlapFilterCallback> pairFilter;
    std::unique_ptr<ContactTracker> contacts;
    std::unique_ptr<btCollisionObject> queryObject;  ///< stands in for a collider in single-object tests

    std::vector<Collider*> colliders;   ///< registered, by slot (null for freed slots)
    std::vector<int> freeSlots;
    BodyList bodies;                    ///< registered, parents before children
    ColliderList owned{ColliderList::kOwned};    ///< colliders with their own collision object in the world
    ColliderList riders{ColliderList::kRiders};  ///< those of them that follow a body (triggers on it)
    /// A registered body as the write-back reads it.
    struct WriteBackEntry {
        RigidBody* body;
        btRigidBody* native;
        Transform* transform;
        std::uint32_t firstPartElsewhere, partsElsewhere;  ///< its run in `writePartsElsewhere`
    };
    /// A part of a written body that sits on another transform than the body's.
    struct PartElsewhere {
        Collider* part;
        Transform* transform;
    };
    /// `bodies` as the write-back reads them, in their order (parents before children); rebuilt
    /// when the bodies or their parts change.
    std::vector<WriteBackEntry> writeOrder;
    std::vector<PartElsewhere> writePartsElsewhere;
    std::vector<Joint*> joints;         ///< registered
    std::vector<Collider*> dirtyColliders;
    std::vector<RigidBody*> dirtyBodies;
    std::vector<Joint*> dirtyJoints;
    std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;  ///< kept until the bodies using them are rebuilt
    int nonUniformBodies = 0;           ///< bodies whose parts need per-point filtering
    std::uint64_t syncedChangeCount = ~0ull;
    std::uint64_t pushedOwnedChanges = ~0ull;  ///< watched transform changes as of the last walk over `owned`
    std::uint64_t polledLayerChanges = ~0ull;
    std::uint64_t sortedParentChanges = ~0ull;
    /// Counts the marks, registrations and attachments that can change a collider's body or its
    /// place in this world.
    std::uint64_t colliderChanges = 0;
    int steps = 0;
    float stepLength = 0.02f;
    bool bodiesNeedSort = false;
    bool writeOrderStale = true;
    bool flushing = false;
    bool targetsPending = false;       ///< a MovePosition / MoveRotation waits for the next step
    /// Moves before every step: the poses a write-back hands its bodies (`RigidBody::steppedAt`)
    /// stand until the next step, or until that body's native pose is written.
    std::uint64_t poseEpoch = 1;
    bool boundsStale = false;  ///< bodies moved in the last step; query bounds need refreshing
    bool queried = false;      ///< a query ran since the last step
};

}  // namespace Engine
