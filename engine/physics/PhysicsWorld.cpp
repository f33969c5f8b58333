/*
 * Keeps a Bullet dynamics world in step with the scene's colliders, bodies and joints. Registering
 * or changing one puts it on a dirty list, and FlushChanges drains the lists in a fixed order:
 * colliders, then the bodies built from their shapes, then the joints between bodies. A solid
 * collider under a body becomes part of that body's shape, while triggers and colliders without a
 * body get their own collision object. Simulate flushes, pushes moved transforms into Bullet,
 * steps, writes poses back and delivers reports; queries sync through BeginQuery. Layers and
 * exclude masks are tested per object in the broadphase, then per collider on contact points.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/BodyBuild.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactTracker.h"
#include "engine/physics/DynamicsWorld.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "engine/physics/Joint.h"
#include "engine/physics/RigidBody.h"

namespace Engine {

using namespace BulletMath;

namespace {

// Bullet's user pointer is untyped, so this index has to be read before the pointer is cast to a
// Collider or a RigidBody.
constexpr int kColliderTag = 0;  ///< btCollisionObject user index: the object is a collider's own
constexpr int kBodyTag = 1;      ///< ... the object is a body's
// The static is built on first use, so the settings can be read before SetProjectSettings has run
// and then hold their defaults.
PhysicsSettings& ProjectStorage() {
    static PhysicsSettings settings;
    return settings;
}

LayerMaskBits Bit(int layer) { return LayerMask::Of(layer).bits(); }

// Removes all occurrences and keeps the order of the rest; a value that is not in the list leaves
// it unchanged. The cost is linear in the length of the list.
template <class T>
void EraseValue(std::vector<T*>& list, T* value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

/// Broadphase filter: a pair of collision objects is only made when some collider of one may
/// touch some collider of the other.
class PhysicsWorld::PairFilter final : public btOverlapFilterCallback {
public:
    explicit PairFilter(const PhysicsWorld& world) : world(world) {}
    // Bullet keeps an accepted pair while the bounds overlap and does not ask again. That is why a
    // change of layers or masks marks objects dirty: the rebuild takes them out of the world and
    // adds them back, so their pairs are judged afresh.
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        return world.ObjectsMayCollide(static_cast<const btCollisionObject*>(a->m_clientObject),
                                       static_cast<const btCollisionObject*>(b->m_clientObject));
    }

private:
    const PhysicsWorld& world;
};

PhysicsWorld::PhysicsWorld(World& world, const PhysicsSettings& settings)
    : scene(world),
      collisionConfiguration(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher(std::make_unique<btCollisionDispatcher>(collisionConfiguration.get())),
      broadphase(std::make_unique<btDbvtBroadphase>()),
      solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      contacts(std::make_unique<ContactTracker>()),
      queryObject(std::make_unique<btCollisionObject>()) {
    // The dynamics world holds raw pointers to the dispatcher, broadphase, solver and
    // configuration, so they have to exist first. The pair filter is installed before any object
    // is added, and Configure comes last because it writes into the dynamics world.
    dynamics = std::make_unique<DynamicsWorld>(*this, dispatcher.get(), broadphase.get(), solver.get(),
                                               collisionConfiguration.get());
    pairFilter = std::make_unique<PairFilter>(*this);
    dynamics->getPairCache()->setOverlapFilterCallback(pairFilter.get());
    // Static objects only need new bounds when they move, which the sync does itself.
    dynamics->setForceUpdateAllAabbs(false);
    Configure(settings);
}

// Takes everything out of Bullet while the components themselves may live on. Joints go first
// because their constraints refer to the native bodies. Clearing each physics pointer lets a
// component register with another world, since Register returns early while that pointer is set.
PhysicsWorld::~PhysicsWorld() {
    for (Joint* joint : joints) {
        RemoveConstraint(joint);
        joint->physics = nullptr;
    }
    for (RigidBody* body : bodies) {
        if (body->inWorld) dynamics->removeRigidBody(body->native.get());
        body->inWorld = false;
        body->physics = nullptr;
    }
    for (Collider* collider : colliders) {
        // Unregistering leaves a null entry behind so that the other colliders keep their slots.
        if (!collider) continue;
        if (collider->ownInWorld) {
            dynamics->removeCollisionObject(collider->ownObject.get());
            collider->transform()->RemoveWatcher();
        }
        collider->ownInWorld = false;
        collider->physics = nullptr;
    }
    // Destroyed by hand so that it goes before the dispatcher, broadphase and solver it points to,
    // whatever order the members are declared in.
    dynamics.reset();
}

PhysicsWorld& PhysicsWorld::Of(World& world) {
    // The physics world is made on first request, with the project settings of that moment.
    // SetProjectSettings does not reach a world that already exists; that takes a call to
    // Configure.
    if (PhysicsWorld* existing = world.GetSystem<PhysicsWorld>()) return *existing;
    return world.AddSystem<PhysicsWorld>(world, ProjectSettings());
}

PhysicsWorld& PhysicsWorld::Current() { return Of(World::Current()); }

void PhysicsWorld::SetProjectSettings(const PhysicsSettings& settings) {
    ProjectStorage() = settings;
    // The lookup reads the stored settings each time it is called, so it follows later changes. A
    // negative index means the name has no layer and becomes an empty optional, which keeps layer
    // 0 distinct from a failed lookup.
    Template::SetLayerNames([](std::string_view name) -> std::optional<int> {
        int layer = ProjectStorage().NameToLayer(name);
        if (layer < 0) return std::nullopt;
        return layer;
    });
}

bool PhysicsWorld::LoadProjectSettings(const std::string& resourcePath) {
    auto loaded = Resources::Load<PhysicsSettings>(resourcePath);
    // A failed load leaves the current settings as they were.
    if (!loaded) return false;
    SetProjectSettings(*loaded);
    return true;
}
const PhysicsSettings& PhysicsWorld::ProjectSettings() { return ProjectStorage(); }

void PhysicsWorld::Configure(const PhysicsSettings& settings) {
    config = settings;
    if (config.solverIterations < 1) {
        Log::Warning("[Physics] solverIterations " + std::to_string(config.solverIterations) + " is below 1; using 1");
        config.solverIterations = 1;
    }
    if (!IsFinite(config.gravity)) {
        Log::Warning("[Physics] gravity is not finite; using (0, -9.81, 0)");
        config.gravity = {0.0f, -9.81f, 0.0f};
    }
    // The matrix is a working copy that IgnoreLayerCollision edits without touching config, so
    // configuring again discards those edits.
    matrix = config.CollisionMatrix();
    dynamics->setGravity(BulletMath::ToBt(config.gravity));
    dynamics->getSolverInfo().m_numIterations = config.solverIterations;
    // Bodies and colliders take gravity and filter results when they enter the Bullet world, so
    // all of them are queued to be inserted again under the new settings.
    for (RigidBody* body : bodies) MarkDirty(body);
    for (Collider* collider : colliders)
        if (collider) MarkDirty(collider);
}

void PhysicsWorld::SetGravity(const glm::vec3& value) {
    if (!IsFinite(value)) return;
    config.gravity = value;
    dynamics->setGravity(BulletMath::ToBt(value));
    // Setting gravity on the Bullet world also reaches bodies that have gravity switched off. The
    // rebuild ends in InsertBody, which gives each body either this value or zero.
    for (RigidBody* body : bodies) MarkDirty(body);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return false;
    // A set bit means the two layers may collide, so the pair is ignored when the bit is clear.
    // For layers 3 and 5, row 3 is tested with the bit of layer 5. Layers out of range count as
    // not ignored.
    return (matrix[static_cast<std::size_t>(layerA)] & Bit(layerB)) == 0;
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) {
        Log::Warning("[Physics] IgnoreLayerCollision: layers must be 0..31");
        return;
    }
    // Writes one direction; calling it both ways keeps the matrix symmetric. CollidersMayTouch
    // reads only the row of its first collider, so with one direction alone its answer would
    // depend on the order of the arguments.
    auto set = [&](int from, int to) {
        auto& row = matrix[static_cast<std::size_t>(from)];
        row = ignore ? (row & ~Bit(to)) : (row | Bit(to));
    };
    set(layerA, layerB);
    set(layerB, layerA);
    for (RigidBody* body : bodies) MarkDirty(body);
    for (Collider* collider : colliders)
        if (collider) MarkDirty(collider);
}

// --- registration ----------------------------------------------------------------------------

void PhysicsWorld::Register(Collider* collider) {
    if (collider->physics) return;
    collider->physics = this;
    // A collider's slot stays the same for as long as it is registered. Freed slots are reused
    // last in, first out: after slots 2 and 5 are freed in that order, the next collider gets 5
    // and the one after it gets 2.
    if (!freeSlots.empty()) {
        collider->slot = freeSlots.back();
        freeSlots.pop_back();
        colliders[static_cast<std::size_t>(collider->slot)] = collider;
    } else {
        collider->slot = static_cast<int>(colliders.size());
        colliders.push_back(collider);
    }
    collider->cachedLayer = collider->gameObject()->layer();
    // Forces a new shape even if one is left over, since the collider may have been edited while
    // it was not registered.
    collider->shapeDirty = true;
    MarkDirty(collider);
}

void PhysicsWorld::Unregister(Collider* collider) {
    if (collider->physics != this) return;
    ++colliderChanges;
    // A pointer left in the dirty list would be followed by the next flush, possibly after the
    // collider is gone.
    if (collider->dirty) EraseValue(dirtyColliders, collider);
    collider->dirty = false;
    RemoveOwned(collider);
    // The owner and the part flag are read before the lines below clear them, because the decision
    // to rebuild the body needs both.
    RigidBody* owner = collider->attached;
    bool wasPart = collider->isPart;
    // DescribeBody skips colliders whose part flag is off, so clearing it here keeps the leaving
    // collider out of the shape that RebuildBody makes below.
    collider->isPart = false;
    Attach(collider, nullptr);
    collider->physics = nullptr;
    colliders[static_cast<std::size_t>(collider->slot)] = nullptr;
    freeSlots.push_back(collider->slot);
    collider->slot = -1;
    // The body's shape points at this collider's shape: rebuild it before the shape goes.
    if (wasPart && owner && owner->physics == this) RebuildBody(owner);
    collider->shape.reset();
    collider->ownObject.reset();
}

// Queues the collider for the next flush and does no rebuilding itself. The dirty flag keeps it
// from being queued twice, while colliderChanges goes up on every call, even for a collider that
// is already queued.
void PhysicsWorld::MarkDirty(Collider* collider) {
    ++colliderChanges;
    if (collider->dirty || collider->physics != this) return;
    collider->dirty = true;
    dirtyColliders.push_back(collider);
}

void PhysicsWorld::Register(RigidBody* body) {
    if (body->physics) return;
    body->physics = this;
    bodies.Add(body);
    bodiesNeedSort = true;
    // Unregister leaves the native body in place, so a body that comes back reuses it and its user
    // pointer and tag need setting only once.
    if (!body->native) {
        body->native.reset(NativePool<btRigidBody>::Make());
        body->native->setUserPointer(body);
        body->native->setUserIndex(kBodyTag);
    }
    MarkDirty(body);
    // Targets may have been set before registration. Without this flag Simulate could skip
    // PushTransforms when no transform changed, and the targets would wait.
    if (body->hasMoveTarget || body->hasRotateTarget) targetsPending = true;
    // Colliders below now belong to this body, unless a nearer one holds them.
    for (Collider* collider : body->gameObject()->GetComponentsInChildren<Collider>())
        if (collider->physics == this) MarkDirty(collider);
}

void PhysicsWorld::Unregister(RigidBody* body) {
    if (body->physics != this) return;
    ++colliderChanges;
    // Joints are detached while the native body is still in the world, because their constraints
    // point at it.
    DetachJointsOf(body);
    if (body->dirty) EraseValue(dirtyBodies, body);
    body->dirty = false;
    if (body->inWorld) dynamics->removeRigidBody(body->native.get());
    body->inWorld = false;
    // nonUniformBodies counts the bodies whose uniformFilter is false, so the flag and the count
    // have to change together.
    if (!body->uniformFilter) --nonUniformBodies;
    body->uniformFilter = true;
    // The parts are only queued here. By the time Rehome looks at them this body's physics pointer
    // is null, so the search passes over it and finds the next body up, or none.
    for (Collider* part : body->parts) {
        part->isPart = false;
        Attach(part, nullptr);
        MarkDirty(part);
    }
    // Most bodies have only their parts; the rest (triggers riding on it, parts it has not taken
    // in yet) are found among all colliders.
    if (body->attachedColliders > 0)
        for (Collider* collider : colliders)
            if (collider && collider->attached == body) {
                Attach(collider, nullptr);
                MarkDirty(collider);
            }
    body->parts.clear();
    SetSoleCollider(*body->native, nullptr);
    // The native body has to let go of the shape before ownShape is freed on the next line.
    body->native->setCollisionShape(nullptr);
    body->ownShape.reset();
    body->physics = nullptr;
    bodies.Remove(body);
}

// Changes the collider's owner and the owners' counts together, so attachedColliders matches the
// number of colliders pointing at each body. Attaching to the same body again does nothing and so
// cannot count it twice.
void PhysicsWorld::Attach(Collider* collider, RigidBody* body) {
    if (collider->attached == body) return;
    ++colliderChanges;
    if (collider->attached) --collider->attached->attachedColliders;
    if (body) ++body->attachedColliders;
    collider->attached = body;
}

void PhysicsWorld::MarkDirty(RigidBody* body) {
    ++colliderChanges;
    if (body->dirty || body->physics != this) return;
    body->dirty = true;
    dirtyBodies.push_back(body);
}

void PhysicsWorld::Register(Joint* joint) {
    if (joint->physics) return;
    joint->physics = this;
    joints.push_back(joint);
    MarkDirty(joint);
}

void PhysicsWorld::Unregister(Joint* joint) {
    if (joint->physics != this) return;
    // The constraint leaves Bullet first, while the joint still belongs to this world.
    RemoveConstraint(joint);
    if (joint->dirty) EraseValue(dirtyJoints, joint);
    joint->dirty = false;
    EraseValue(joints, joint);
    joint->physics = nullptr;
}

void PhysicsWorld::MarkDirty(Joint* joint) {
    if (joint->dirty || joint->physics != this) return;
    joint->dirty = true;
    dirtyJoints.push_back(joint);
}

// --- rebuilding ------------------------------------------------------------------------------

void PhysicsWorld::FlushChanges() {
    // A rebuild may lead back here. The nested call returns at once, and whatever was queued is
    // picked up by the outer loop that is already running.
    if (flushing) return;
    flushing = true;
    // One pass may not be enough, as each stage can queue work for another: Rehome marks bodies,
    // RebuildBody marks joints, and a body that is being destroyed marks the colliders it
    // releases.
    while (!dirtyColliders.empty() || !dirtyBodies.empty() || !dirtyJoints.empty()) {
        while (!dirtyColliders.empty()) {
            Collider* collider = dirtyColliders.back();
            dirtyColliders.pop_back();
            // The flag is cleared before the rebuild, so that a change made during the rebuild can
            // queue the same collider again.
            collider->dirty = false;
            Rehome(collider);
        }
        while (!dirtyBodies.empty()) {
            RigidBody* body = dirtyBodies.back();
            dirtyBodies.pop_back();
            body->dirty = false;
            RebuildBody(body);
        }
        // All queued bodies have been rebuilt by now, so none of them points at a replaced shape
        // and the old shapes can be freed.
        retiredShapes.clear();
        // The loop stops as soon as a joint's rebuild queues a collider or a body, so that the
        // outer loop handles those before the remaining joints.
        while (!dirtyJoints.empty() && dirtyColliders.empty() && dirtyBodies.empty()) {
            Joint* joint = dirtyJoints.back();
            dirtyJoints.pop_back();
            joint->dirty = false;
            RebuildJoint(joint);
        }
    }
    if (bodiesNeedSort) {
        // A depth only changes when its object or one above it is re-parented; without that, only
        // bodies registered since the last sort need theirs.
        bodies.Sort(scene.ParentChangeCount() != sortedParentChanges);
        sortedParentChanges = scene.ParentChangeCount();
        bodiesNeedSort = false;
        writeOrderStale = true;
    }
    flushing = false;
}

// Decides where a collider belongs. The walk starts at the collider's own object and goes up, and
// the first body registered with this world wins. The collider then becomes a part of that body's
// shape or gets an object of its own through RebuildCollider.
void PhysicsWorld::Rehome(Collider* collider) {
    RigidBody* nearest = nullptr;
    for (Transform* t = collider->transform(); t && !nearest; t = t->parent())
        if (auto* body = t->gameObject()->GetComponent<RigidBody>(); body && body->physics == this) nearest = body;
    collider->cachedLayer = collider->gameObject()->layer();
    bool wantPart = nearest && !collider->trigger && !collider->IsStaticOnly();
    if (collider->IsStaticOnly() && nearest && !nearest->isKinematic() && !collider->isPart)
        Log::Warning(collider->gameObject(), "[Physics] MeshCollider on '" + collider->gameObject()->name +
                                                 "' is under a dynamic body; triangle meshes collide as static geometry only");
    // The former body still has this collider in its shape, so it is queued for a rebuild. When a
    // collider moves from one body to another, both bodies are marked: the old one here and the
    // new one at the end.
    if (collider->isPart && (collider->attached != nearest || !wantPart)) {
        if (collider->attached) MarkDirty(collider->attached);
        collider->isPart = false;
    }
    Attach(collider, collider->IsStaticOnly() ? nullptr : nearest);
    // Records that this transform state has been taken in, so the next sync does not treat it as a
    // move.
    collider->syncedStamp = collider->transform()->changeStamp();
    if (!wantPart) {
        RebuildCollider(collider);
        return;
    }
    RemoveOwned(collider);
    glm::vec3 scale = AbsoluteScale(collider->transform());
    // A shape depends on the collider's settings and its scale, not on its position, so a collider
    // that only moved keeps the shape it has.
    if (!collider->shape || collider->shapeDirty || collider->shapeScale != scale) {
        // The body's current shape may still point at the old one until the body is rebuilt.
        if (collider->shape) retiredShapes.push_back(std::move(collider->shape));
        collider->shape = collider->CreateShape(scale);
        collider->shapeScale = scale;
        collider->shapeDirty = false;
    }
    collider->isPart = true;
    MarkDirty(nearest);
}

void PhysicsWorld::AddOwned(Collider* collider) {
    // Group 1 with mask -1 excludes nothing by itself; layers are judged by the pair filter.
    dynamics->addCollisionObject(collider->ownObject.get(), 1, -1);
    collider->ownInWorld = true;
    // Each watcher added here is matched by a RemoveWatcher when the object leaves the world.
    // PushOwnedObjects relies on watched transforms to tell whether it has to walk the list.
    collider->transform()->AddWatcher();
    owned.Add(collider);
    if (collider->attached) riders.Add(collider);
}

void PhysicsWorld::RemoveOwned(Collider* collider) {
    // Returning early for a collider that is not in the world lets callers use this ahead of any
    // rebuild, and keeps the watcher count balanced.
    if (!collider->ownInWorld) return;
    dynamics->removeCollisionObject(collider->ownObject.get());
    collider->ownInWorld = false;
    collider->transform()->RemoveWatcher();
    owned.Remove(collider);
    riders.Remove(collider);
}

void PhysicsWorld::RebuildCollider(Collider* collider) {
    // The object leaves the world first, so Bullet does not use it while its shape and flags are
    // being replaced.
    RemoveOwned(collider);
    glm::vec3 scale = AbsoluteScale(collider->transform());
    if (!collider->shape || collider->shapeDirty || collider->shapeScale != scale) {
        collider->shape.reset();
        collider->shape = collider->CreateShape(scale);
        collider->shapeScale = scale;
        collider->shapeDirty = false;
    }
    if (!collider->ownObject) {
        collider->ownObject.reset(NativePool<btCollisionObject>::Make());
        collider->ownObject->setUserPointer(collider);
        collider->ownObject->setUserIndex(kColliderTag);
        SetSoleCollider(*collider->ownObject, collider);
    }
    btCollisionObject* object = collider->ownObject.get();
    object->setCollisionShape(collider->shape.get());
    int flags = 0;
    if (collider->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // A trigger riding on a body behaves like a kinematic object, so it meets static colliders.
    flags |= collider->attached ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    object->setCollisionFlags(flags);
    // With forced bounds updates off, Bullet refreshes bounds only for active objects: a sleeping
    // static collider costs nothing there, while one riding on a body has to stay awake. The
    // forcing call is needed because setActivationState does not leave DISABLE_DEACTIVATION, as
    // when a trigger loses its body.
    object->forceActivationState(collider->attached ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    object->setFriction(kFriction);
    object->setRestitution(0.0f);
    Pose pose = ColliderPose(collider->transform(), collider->LocalCenter());
    if (!IsFinite(pose.position) || !IsFinite(pose.rotation)) {
        Log::Warning(collider->gameObject(), "[Physics] '" + collider->gameObject()->name +
                                                 "' has a pose that is not finite; its collider stays out of the world");
        // The shape and object are ready but ownInWorld stays false, so the syncs pass over this
        // collider until it is marked dirty and rebuilt again.
        return;
    }
    object->setWorldTransform(ToBt(pose));
    object->setInterpolationWorldTransform(ToBt(pose));
    AddOwned(collider);
}

void PhysicsWorld::RefreshFilterMasks(RigidBody* body) {
    bool wasUniform = body->uniformFilter;
    // The masks are unions over all parts, so they may accept too much but never too little. With
    // parts on layers 3 and 5, a body is paired with anything either layer may touch, and the
    // false uniformFilter tells FilterContactPoints to check the parts one by one. Without parts
    // both masks stay 0 and the body touches nothing.
    body->layerBits = 0;
    body->collidesWith = 0;
    body->uniformFilter = true;
    for (Collider* part : body->parts) {
        body->layerBits |= Bit(part->cachedLayer);
        body->collidesWith |= matrix[static_cast<std::size_t>(part->cachedLayer & 31)] & ~part->exclude.bits();
        const Collider* first = body->parts.front();
        if (part->cachedLayer != first->cachedLayer || part->exclude != first->exclude) body->uniformFilter = false;
    }
    // The count changes only when the flag does: minus one when the body became uniform, plus one
    // when it stopped being so.
    if (wasUniform != body->uniformFilter) nonUniformBodies += body->uniformFilter ? -1 : 1;
}

void PhysicsWorld::RebuildBody(RigidBody* body) {
    if (body->IsMarkedForDestroy() || body->gameObject()->IsMarkedForDestroy()) {
        ReleaseParts(body);
        return;
    }
    // Out of the world while it is rebuilt; a body that stays simulated keeps its motion.
    btRigidBody* native = body->native.get();
    // heldStatic still describes the previous build here; StoreBuild overwrites it further down,
    // so this has to be read first.
    bool wasSimulated = body->inWorld && !body->kinematic && !body->heldStatic;
    btVector3 velocity = native->getLinearVelocity(), spin = native->getAngularVelocity();
    if (body->inWorld) dynamics->removeRigidBody(native);
    body->inWorld = false;

    BodyDescription description = DescribeBody(body);
    BodyShape shape = BuildBodyShape(description);
    ConfigureNativeBody(*native, description, shape, config.gravity);
    body->steppedAt = 0;
    StoreBuild(body, description, std::move(shape));
    // Motion carries over only if the body was simulated before and still is. A body whose mass
    // goes from 0 to 2 was held static, so it starts from rest.
    if (!(description.simulated && wasSimulated)) velocity = spin = btVector3(0.0f, 0.0f, 0.0f);
    InsertBody(body, velocity, spin);
}

void PhysicsWorld::ReleaseParts(RigidBody* body) {
    // Going away with its object: only make sure nothing points at parts that leave first.
    if (body->inWorld) dynamics->removeRigidBody(body->native.get());
    body->inWorld = false;
    for (Collider* part : body->parts) {
        // With the flag cleared, the part's own Unregister will not try to rebuild this dying
        // body. Parts that are staying are queued so that they find a new home.
        part->isPart = false;
        Attach(part, nullptr);
        if (part->physics == this && !part->IsMarkedForDestroy()) MarkDirty(part);
    }
    body->parts.clear();
    SetSoleCollider(*body->native, nullptr);
}

BodyDescription PhysicsWorld::DescribeBody(const RigidBody* body) const {
    BodyDescription description;
    GameObject* self = body->gameObject();
    description.object = ObjectPose(body->transform());
    if (!IsFinite(description.object.position) || !IsFinite(description.object.rotation)) {
        Log::Warning(self, "[Physics] '" + self->name + "' has a pose that is not finite; its body keeps its last pose");
        // Bullet stores the principal frame, which is the object pose times the principal pose.
        // Multiplying by the inverse of the principal pose gives the object pose back.
        description.object = ToPose(body->native->getWorldTransform()) *
                             Inverse({body->principalPosition, body->principalRotation});
    }

    // Parts: the solid colliders whose nearest body this is, in hierarchy order.
    std::vector<Collider*> found;
    self->VisitHierarchy([&](GameObject* o) {
        // A registered body further down owns the colliders below it, so the visit does not take
        // that branch.
        if (o != self)
            if (auto* nearer = o->GetComponent<RigidBody>(); nearer && nearer->physics == this) return false;
        found.clear();
        o->GetComponents(found);
        for (Collider* c : found) {
            if (c->physics != this || !c->isPart || c->attached != body) continue;
            glm::vec3 scale = AbsoluteScale(c->transform());
            // The frame is the collider's pose seen from the body. Without rotation, a body at x =
            // 10 and a collider at x = 12 give a frame at x = 2.
            Pose frame = Inverse(description.object) * ColliderPose(c->transform(), c->LocalCenter());
            description.parts.push_back({c, c->shape.get(), frame, c->Volume(scale)});
            // Keeps the smallest positive inner radius of all parts. Radii of 0.5, 0 and 0.2 give
            // 0.2, and the zero is skipped; if no part has a positive one, the result stays 0 and
            // continuous detection is off.
            float inner = c->InnerRadius(scale);
            if (inner > 0.0f)
                description.ccdRadius = description.ccdRadius > 0.0f ? std::min(description.ccdRadius, inner) : inner;
        }
        return true;
    }, true);

    // A body without solid colliders (none at all, or triggers only) still moves: it is a point
    // mass that touches nothing, as falling debris without a collider must be.
    bool heldStatic = !body->kinematic && !(body->bodyMass > 0.0f && std::isfinite(body->bodyMass));
    // Zero, negative, NaN and infinite masses all end up here. A kinematic body does not, as its
    // mass is not used.
    if (heldStatic)
        Log::Warning(self, "[Physics] RigidBody on '" + self->name + "' has mass " + std::to_string(body->bodyMass) +
                               "; it is held in place as a static body until it gets a positive mass");
    description.simulated = !body->kinematic && !heldStatic;
    // Bullet treats a mass of 0 as a body that forces cannot move, which is what kinematic and
    // held bodies need.
    description.mass = description.simulated ? body->bodyMass : 0.0f;
    description.continuous = body->detectionMode != CollisionDetectionMode::Discrete && description.ccdRadius > 0.0f;
    description.linearDrag = body->linearDrag;
    description.angularDrag = body->angularDamping;
    description.locks = body->motionLocks;
    description.useGravity = body->gravityOn;
    return description;
}

// Records on the body what the new shape was made from. The parts keep the order of the
// description, because ColliderOf uses a child index of the shape as an index into this list. The
// stored frames are what PushTransforms later compares with to find parts that shifted.
void PhysicsWorld::StoreBuild(RigidBody* body, const BodyDescription& description, BodyShape shape) {
    body->parts.clear();
    for (const BodyPartDescription& part : description.parts) {
        Collider* c = part.collider;
        c->partPosition = part.frame.position;
        c->partRotation = part.frame.rotation;
        c->syncedStamp = c->transform()->changeStamp();
        body->parts.push_back(c);
    }
    SetSoleCollider(*body->native, body->parts.size() == 1 ? body->parts.front() : nullptr);
    writeOrderStale = true;  // the write-back's list holds the parts that sit elsewhere
    body->heldStatic = !body->kinematic && !description.simulated;
    body->ccdRadius = description.ccdRadius;
    body->ownShape = std::move(shape.owned);
    body->principalPosition = shape.principal.position;
    body->principalRotation = shape.principal.rotation;
    // Previous and current pose are made equal, so the pair holds no motion from before the
    // rebuild.
    body->previousPosition = body->currentPosition = description.object.position;
    body->previousRotation = body->currentRotation = description.object.rotation;
}

void PhysicsWorld::InsertBody(RigidBody* body, const btVector3& velocity, const btVector3& spin) {
    btRigidBody* native = body->native.get();
    // Adding the body can make Bullet ask the pair filter about it, so its masks have to be up to
    // date first.
    RefreshFilterMasks(body);
    dynamics->addRigidBody(native, 1, -1);
    // addRigidBody hands world gravity to every dynamic body; ours may have it off.
    native->setGravity(body->gravityOn ? BulletMath::ToBt(config.gravity) : btVector3(0.0f, 0.0f, 0.0f));
    body->inWorld = true;
    native->forceActivationState(body->IsSimulated() ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    native->setDeactivationTime(0.0f);
    // The factors remove motion along locked axes. A velocity of (2, 3, 4) with a linear factor of
    // (1, 0, 1) becomes (2, 0, 4).
    native->setLinearVelocity(velocity * native->getLinearFactor());
    native->setAngularVelocity(spin * native->getAngularFactor());
    native->clearForces();
    body->syncedStamp = body->transform()->changeStamp();
    bodiesNeedSort = true;
    GameObject* self = body->gameObject();
    // A joint's constraint was built against the body as it was before, so each joint that touches
    // it is queued. The connectedBody test also catches a joint whose bodyB has not been brought
    // up to date yet.
    for (Joint* joint : joints)
        if (joint->bodyA == body || joint->bodyB == body || joint->gameObject() == self ||
            joint->connectedBody.get() == body)
            MarkDirty(joint);
}

// --- transform sync --------------------------------------------------------------------------

void PhysicsWorld::PollLayers() {
    // Layers rarely change: the colliders are only looked at after some object's layer did.
    if (scene.LayerChangeCount() != polledLayerChanges) {
        polledLayerChanges = scene.LayerChangeCount();
        for (Collider* collider : colliders)
            if (collider && collider->gameObject()->layer() != collider->cachedLayer) MarkDirty(collider);
    }
    // Catches a connected body that was replaced or has gone away since the constraint was built.
    // Broken joints are left out, as a rebuild would bring them back.
    for (Joint* joint : joints)
        if (joint->connectedBody.get() != joint->bodyB && !joint->broken) MarkDirty(joint);
}

// Carries scene changes into Bullet: moved bodies and their parts, then pending move targets, then
// colliders with their own object. Only Simulate passes true; a query syncs with false, so the
// targets stay pending for the next step.
void PhysicsWorld::PushTransforms(bool applyTargets) {
    for (RigidBody* body : bodies) {
        if (!body->inWorld) continue;
        btRigidBody* native = body->native.get();
        Transform* t = body->gameObject()->transform();
        Pose principal{body->principalPosition, body->principalRotation};
        bool moved = t->changeStamp() != body->syncedStamp;
        if (moved) {
            Pose object = ObjectPose(t);
            if (!IsFinite(object.position) || !IsFinite(object.rotation)) {
                Log::Warning(body->gameObject(), "[Physics] '" + body->gameObject()->name +
                                                     "' was given a pose that is not finite; its body keeps its pose");
                // The last good pose is written back to the transform, so the scene and Bullet
                // agree again. The stamp is taken after that write, so it is not seen as another
                // move.
                Pose kept = ToPose(native->getWorldTransform()) * Inverse(principal);
                t->SetPositionAndRotation(kept.position, kept.rotation);
            } else {
                btTransform frame = ToBt(object * principal);
                // Both transforms get the same frame, so Bullet does not derive a velocity from
                // the jump.
                native->setWorldTransform(frame);
                native->setInterpolationWorldTransform(frame);
                body->steppedAt = 0;
                native->activate(true);
                // A query may come before the next step, so the bounds are brought up to date at
                // once.
                dynamics->updateSingleAabb(native);
                body->previousPosition = body->currentPosition = object.position;
                body->previousRotation = body->currentRotation = object.rotation;
            }
            body->syncedStamp = t->changeStamp();
        }
        if (moved || body->parts.size() > 1)
            for (Collider* part : body->parts) {
                Transform* pt = part->gameObject()->transform();
                // A part on the body's own transform moves with it (the write-back leaves its stamp).
                if (!moved && (pt == t || pt->changeStamp() == part->syncedStamp)) continue;
                part->syncedStamp = pt->changeStamp();
                // A new scale needs a new shape, so the collider is queued rather than the body;
                // Rehome makes the shape and then marks the body.
                if (AbsoluteScale(pt) != part->shapeScale) {
                    MarkDirty(part);
                    continue;
                }
                if (pt == t) continue;
                Pose local = Inverse(ObjectPose(t)) * ColliderPose(pt, part->LocalCenter());
                // The tolerances absorb rounding from the matrix maths, which would otherwise
                // cause rebuilds. The dot product is the cosine of half the angle, so the limit is
                // about 0.16 degrees. Its absolute value is used because a quaternion and its
                // negative are the same rotation.
                if (glm::length(local.position - part->partPosition) > 1e-5f ||
                    std::abs(glm::dot(local.rotation, part->partRotation)) < 1.0f - 1e-6f)
                    MarkDirty(body);
            }
        if (applyTargets && (body->hasMoveTarget || body->hasRotateTarget)) {
            // The current pose comes from Bullet, so a body with only a position target keeps its
            // present rotation, and the other way round.
            Pose current = ToPose(native->getWorldTransform()) * Inverse(principal);
            Pose target{body->hasMoveTarget ? body->moveTarget : current.position,
                        body->hasRotateTarget ? body->rotateTarget : current.rotation};
            btTransform frame = ToBt(target * principal);
            native->setWorldTransform(frame);
            body->steppedAt = 0;
            // A kinematic body keeps its old interpolation pose, so Bullet derives the velocity
            // that lets friction carry what rests on it; a dynamic one is placed outright.
            if (!body->kinematic) native->setInterpolationWorldTransform(frame);
            native->activate(true);
            body->hasMoveTarget = body->hasRotateTarget = false;
            body->movedThisStep = true;
        }
    }
    if (applyTargets) targetsPending = false;
    PushOwnedObjects(owned);
    // The loops above may have queued colliders and bodies. The change count is taken last so that
    // it also covers transforms written here.
    FlushChanges();
    syncedChangeCount = scene.TransformChangeCount();
}

void PhysicsWorld::PushOwnedObjects(const ColliderList& objects) {
    // Every owned collider's transform is watched: while none of them changed since the last walk
    // over all of them, a wall's thousands of static colliders need no look. A walk, when one
    // comes, still goes in list order, so Bullet's bounds are updated in the same order.
    if (&objects == &owned) {
        if (scene.WatchedTransformChangeCount() == pushedOwnedChanges) return;
        pushedOwnedChanges = scene.WatchedTransformChangeCount();
    }
    for (Collider* collider : objects.entries()) {
        if (!collider) continue;
        Transform* t = collider->gameObject()->transform();
        if (t->changeStamp() == collider->syncedStamp) continue;
        // Recorded before the checks below, so a pose that is not finite is reported once per
        // change and not on every sync. It also lets a walk over all owned colliders skip the
        // riders that were handled after a step.
        collider->syncedStamp = t->changeStamp();
        if (AbsoluteScale(t) != collider->shapeScale) {
            MarkDirty(collider);
            continue;
        }
        Pose pose = ColliderPose(t, collider->LocalCenter());
        if (!IsFinite(pose.position) || !IsFinite(pose.rotation)) {
            Log::Warning(collider->gameObject(), "[Physics] '" + collider->gameObject()->name +
                                                     "' was given a pose that is not finite; its collider keeps its pose");
            continue;
        }
        btCollisionObject* object = collider->ownObject.get();
        object->setWorldTransform(ToBt(pose));
        object->setInterpolationWorldTransform(ToBt(pose));
        dynamics->updateSingleAabb(object);
    }
}

btDiscreteDynamicsWorld& PhysicsWorld::bullet() { return *dynamics; }

void PhysicsWorld::SyncTransforms() {
    // Flushing first puts newly registered objects into the world, so the push that follows can
    // reach them.
    FlushChanges();
    PushTransforms(false);
}

void PhysicsWorld::BeginQuery() {
    // Each stage runs only if something changed, so repeated queries between steps cost little.
    // Bounds come last because the stages before may add objects or move them.
    if (!dirtyColliders.empty() || !dirtyBodies.empty() || !dirtyJoints.empty()) FlushChanges();
    if (scene.TransformChangeCount() != syncedChangeCount) PushTransforms(false);
    queried = true;
    RefreshBounds();
}

void PhysicsWorld::RefreshBounds() {
    // Bullet refreshes bounds at the start of a step; the bodies awake in it have moved since.
    if (!boundsStale) return;
    dynamics->updateAabbs();
    boundsStale = false;
}

// --- the step --------------------------------------------------------------------------------

void PhysicsWorld::Simulate(float fixedDeltaTime) {
    // Written as a negation so that NaN is rejected along with zero and negative lengths; a plain
    // test for <= 0 would let NaN through.
    if (!(fixedDeltaTime > 0.0f)) return;
    stepLength = fixedDeltaTime;
    PollLayers();
    FlushChanges();
    if (targetsPending || scene.TransformChangeCount() != syncedChangeCount) PushTransforms(true);
    for (RigidBody* body : bodies) {
        if (!body->inWorld) continue;
        const btRigidBody* native = body->native.get();
        // The solver overwrites velocities during the step, so the values from before it are
        // copied here, after the transforms and targets have been pushed.
        body->preStepVelocity = ToGlm(native->getLinearVelocity());
        body->preStepAngularVelocity = ToGlm(native->getAngularVelocity());
        body->preStepCenter = ToGlm(native->getCenterOfMassPosition());
        DynamicsWorld::SetAngularSpeedCap(*body->native, body->maxAngularVelocity());
    }
    ++poseEpoch;
    // With a maximum of 0 substeps Bullet takes exactly one step of the given length: 0.02 gives
    // one step of 0.02, with no leftover time carried over and no interpolation.
    dynamics->stepSimulation(fixedDeltaTime, 0, fixedDeltaTime);
    ++steps;
    boundsStale = true;
    WriteBack();
    // Written-back bodies are in sync already; only objects riding on them (triggers) follow:
    // static colliders cannot have moved in the step.
    PushOwnedObjects(riders);
    // The write-back itself changes transforms. Taking the count after it keeps the next query
    // from pushing Bullet's own poses back in.
    syncedChangeCount = scene.TransformChangeCount();
    // A world queried between its last two steps is queried again before the next one: the
    // bounds are refreshed here, in the step, rather than by whichever query comes first.
    if (queried) RefreshBounds();
    queried = false;
    RemoveBrokenJoints();
    // Reports come last, when the transforms already hold the poses of this step and broken joints
    // have lost their constraints.
    CollectReports();
    DeliverReports();
}

// --- filtering -------------------------------------------------------------------------------

void PhysicsWorld::SetSoleCollider(btCollisionObject& object, const Collider* collider) {
    // A collider's own object and a body with a single part carry that collider's id. A body with
    // no part or several gets the marker value, and its collider has to be looked up through
    // ColliderOf.
    object.setUserIndex2(collider ? collider->GetInstanceID() : kNoSoleCollider);
}

Collider* PhysicsWorld::ColliderOf(const btCollisionObject* object, int childIndex) const {
    if (object->getUserIndex() == kColliderTag) return static_cast<Collider*>(object->getUserPointer());
    auto* body = static_cast<RigidBody*>(object->getUserPointer());
    if (!body || body->parts.empty()) return nullptr;
    // With one part the index is not needed, and it may be -1 because the shape need not be a
    // compound. With three parts, index 2 gives the last one, while -1 and 3 give null.
    if (body->parts.size() == 1) return body->parts.front();
    if (childIndex < 0 || childIndex >= static_cast<int>(body->parts.size())) return nullptr;
    return body->parts[static_cast<std::size_t>(childIndex)];
}

// Judges whole objects, so for a body with mixed parts a true result only means that some part may
// touch. Adding an object can lead here, so everything it reads has to be set before the object
// enters the world.
bool PhysicsWorld::ObjectsMayCollide(const btCollisionObject* a, const btCollisionObject* b) const {
    struct Side {
        const RigidBody* body = nullptr;
        bool dynamic = false, trigger = false;
        LayerMaskBits layers = 0, collidesWith = 0;
    };
    auto describe = [&](const btCollisionObject* o, Side& side) {
        void* owner = o->getUserPointer();
        if (!owner) return false;
        if (o->getUserIndex() == kBodyTag) {
            auto* body = static_cast<const RigidBody*>(owner);
            side.body = body;
            side.dynamic = !body->kinematic && !body->heldStatic;
            side.layers = body->layerBits;
            side.collidesWith = body->collidesWith;
        } else {
            auto* collider = static_cast<const Collider*>(owner);
            side.body = collider->attached;
            side.trigger = collider->trigger;
            side.layers = Bit(collider->cachedLayer);
            side.collidesWith = matrix[static_cast<std::size_t>(collider->cachedLayer & 31)] & ~collider->exclude.bits();
        }
        return true;
    };
    Side sa, sb;
    if (!describe(a, sa) || !describe(b, sb)) return false;
    // Keeps a trigger from reporting the body it rides on.
    if (sa.body && sa.body == sb.body) return false;
    if (sa.trigger || sb.trigger) {
        // A trigger pair needs a body on at least one side, and a kinematic one is enough; two
        // colliders that belong to no body do not meet.
        if (!sa.body && !sb.body) return false;
    } else if (!sa.dynamic && !sb.dynamic) {
        // Neither side can be pushed, as with a kinematic body against a static collider, so
        // contacts would have no effect.
        return false;
    }
    // Both directions are tested because an exclude mask belongs to one side only. If a collider
    // on layer 3 excludes layer 5, the pair fails even though the one on layer 5 accepts layer 3.
    return (sa.collidesWith & sb.layers) && (sb.collidesWith & sa.layers);
}

bool PhysicsWorld::CollidersMayTouch(const Collider* a, const Collider* b) const {
    if (a == b) return false;
    // Parts of one body, and triggers riding on it, do not touch each other. Two colliders without
    // a body both have null here and must not be taken for a match, hence the first test.
    if (a->attached && a->attached == b->attached) return false;
    int la = a->cachedLayer & 31, lb = b->cachedLayer & 31;
    return (matrix[static_cast<std::size_t>(la)] & Bit(lb)) && !a->exclude.Contains(lb) && !b->exclude.Contains(la);
}

bool PhysicsWorld::CanCollide(const Collider& a, const Collider& b) const {
    return a.physics == this && b.physics == this && CollidersMayTouch(&a, &b);
}

bool PhysicsWorld::BodyMayTouch(const btCollisionObject* me, const btCollisionObject* other, int childIndex) const {
    if (!ObjectsMayCollide(me, other)) return false;
    // A negative index names no particular part of the other body, so the answer rests on the
    // combined masks alone. It may be true although a given part turns out to be excluded.
    if (childIndex < 0 && other->getUserIndex() == kBodyTag) return true;
    const Collider* hit = ColliderOf(other, childIndex);
    if (!hit || me->getUserIndex() != kBodyTag) return hit != nullptr;
    // One part that may touch the hit collider is enough for the whole body.
    for (const Collider* part : static_cast<const RigidBody*>(me->getUserPointer())->parts)
        if (CollidersMayTouch(part, hit)) return true;
    return false;
}

// The broadphase accepts a pair of bodies if some of their parts may touch, so contact points can
// still arise between parts that may not. This removes those points.
void PhysicsWorld::FilterContactPoints() {
    for (int i = 0, n = dispatcher->getNumManifolds(); i < n; ++i) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* a = manifold->getBody0();
        const btCollisionObject* b = manifold->getBody1();
        auto uniform = [](const btCollisionObject* o) {
            return o->getUserIndex() != kBodyTag || static_cast<const RigidBody*>(o->getUserPointer())->uniformFilter;
        };
        // When every part on a side shares one layer and one exclude mask, the broadphase's answer
        // already holds for each of them, so the points need no look.
        if (uniform(a) && uniform(b)) continue;
        // Runs backwards because Bullet fills a removed point's place with the last one. Removing
        // point 1 of 4 moves point 3 into place 1, and point 3 has already been checked.
        for (int p = manifold->getNumContacts() - 1; p >= 0; --p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            const Collider* ca = ColliderOf(a, point.m_index0);
            const Collider* cb = ColliderOf(b, point.m_index1);
            if (!ca || !cb || !CollidersMayTouch(ca, cb)) manifold->removeContactPoint(p);
        }
    }
}

void PhysicsWorld::RemoveBrokenJoints() {
    for (Joint* joint : joints) {
        // Bullet disables a constraint once its breaking impulse is exceeded, so a disabled
        // constraint marks a broken joint. Joints without a constraint have nothing to break.
        if (!joint->constraint || joint->constraint->isEnabled()) continue;
        // Set while the joint is still in the list, so that PollLayers does not queue it for a
        // rebuild.
        joint->broken = true;
        RemoveConstraint(joint);
        Log::Info(joint->gameObject(), "[Physics] a joint on '" + joint->gameObject()->name + "' broke");
        if (World* world = joint->world()) world->Destroy(joint);
    }
}

}  // namespace Engine
