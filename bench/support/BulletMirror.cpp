/*
 * Keeps a second Bullet world matching a source world, by a mark and sweep over objects and
 * joints. Each Sync raises `generation`, stamps every source object's copy with it, refreshes that
 * copy's state, does the same for joints, and removes entries left with an older stamp. Both maps
 * are keyed by source address, and each copy's user pointer leads back to its source object, which
 * is how the pair filter gets from a copy to its original. Shapes are shared, not cloned, while
 * bodies and joints are owned by the maps.
 */
#include "bench/support/BulletMirror.h"

#include <algorithm>

namespace Bench {

namespace {

// Turns Bullet's stored inverse mass or inertia back into the plain value its constructor takes:
// 0.5 gives 2. Zero stands for immovable in both forms, so it stays zero and is never divided by.
btScalar Reciprocal(btScalar v) { return v > 0.0f ? 1.0f / v : 0.0f; }

// The proxy's client object is the copy, and AddCopy stored the source object in the copy's user
// pointer.
btCollisionObject* SourceOf(const btBroadphaseProxy* proxy) {
    return static_cast<btCollisionObject*>(static_cast<btCollisionObject*>(proxy->m_clientObject)->getUserPointer());
}

// Recovers the flag the joint was added with: Bullet registers a constraint on its bodies only
// when collisions between the linked bodies are disabled. Finding it among body A's references
// therefore means the flag was set.
bool LinksBodies(btTypedConstraint& constraint) {
    btRigidBody& a = constraint.getRigidBodyA();
    for (int i = 0; i < a.getNumConstraintRefs(); ++i)
        if (a.getConstraintRef(i) == &constraint) return true;
    return false;
}

}  // namespace

/// Asks the source world's own pair filter about the source objects of two copies, so the mirror
/// makes exactly the pairs the source makes.
class BulletMirror::Filter final : public btOverlapFilterCallback {
public:
    explicit Filter(btOverlapFilterCallback* source) : source(source) {}
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        // Without a callback in the source, this repeats Bullet's default test: each side's group
        // must be in the other's mask, so one willing side is not enough.
        if (!source)
            return (a->m_collisionFilterGroup & b->m_collisionFilterMask) &&
                   (b->m_collisionFilterGroup & a->m_collisionFilterMask);
        // Passes the source objects' own proxies, so a callback that looks past groups and masks,
        // into the client objects, sees the originals and not the copies.
        return source->needBroadphaseCollision(SourceOf(a)->getBroadphaseHandle(), SourceOf(b)->getBroadphaseHandle());
    }

private:
    btOverlapFilterCallback* source;
};

// The callback and the settings below are read once, here; Sync does not read them again.
BulletMirror::BulletMirror(btDiscreteDynamicsWorld& source)
    : source(source), filter(std::make_unique<Filter>(source.getPairCache()->getOverlapFilterCallback())) {
    world.getPairCache()->setOverlapFilterCallback(filter.get());
    world.setGravity(source.getGravity());
    world.getSolverInfo() = source.getSolverInfo();
    world.getDispatchInfo().m_useContinuous = source.getDispatchInfo().m_useContinuous;
    world.getDispatchInfo().m_allowedCcdPenetration = source.getDispatchInfo().m_allowedCcdPenetration;
    world.setForceUpdateAllAabbs(source.getForceUpdateAllAabbs());
}

BulletMirror::~BulletMirror() {
    // Joints go first, because removing a constraint also unregisters it from its two bodies. Both
    // loops run before the maps free what the world still points to.
    for (auto& [from, copy] : joints) world.removeConstraint(copy.constraint.get());
    for (auto& [from, copy] : copies) world.removeCollisionObject(copy.object.get());
}

void BulletMirror::Sync() {
    ++generation;
    btCollisionObjectArray& objects = source.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        btCollisionObject* from = objects[i];
        // A first sighting creates an empty entry here, which AddCopy fills below.
        Copy& copy = copies[from];
        // A rebuilt object (or a new one at a freed address) gets a fresh copy.
        const bool kindChanged =
            copy.object && (btRigidBody::upcast(from) == nullptr) != (btRigidBody::upcast(copy.object.get()) == nullptr);
        // The address alone does not prove it is the same object, so the shape and the kind (rigid
        // body or plain object) are compared too.
        if (copy.object && (copy.shape != from->getCollisionShape() || kindChanged)) {
            for (auto it = joints.begin(); it != joints.end();) {
                const btTypedConstraint& c = *it->second.constraint;
                // A joint holds references to its bodies, so it must go before the old body is
                // freed. SyncConstraints builds it again on the new copy later in this same Sync.
                bool uses = &c.getRigidBodyA() == copy.object.get() || &c.getRigidBodyB() == copy.object.get();
                if (uses) world.removeConstraint(it->second.constraint.get());
                it = uses ? joints.erase(it) : std::next(it);
            }
            world.removeCollisionObject(copy.object.get());
            copy.object.reset();
        }
        if (!copy.object) AddCopy(from, copy);
        copy.seen = generation;
        CopyState(from, copy.object.get());
    }
    // Runs after the loop, when every source object has its copy to attach to, and before the
    // sweep, since unregistering a dropped joint touches its bodies.
    SyncConstraints();
    for (auto it = copies.begin(); it != copies.end();) {
        // An object last stamped 7 is gone when the source no longer lists it in generation 8.
        bool gone = it->second.seen != generation;
        if (gone) world.removeCollisionObject(it->second.object.get());
        it = gone ? copies.erase(it) : std::next(it);
    }
}

// Mass, damping, friction and the other properties set here are fixed at copy time; later Syncs
// refresh only what CopyState writes.
void BulletMirror::AddCopy(btCollisionObject* from, Copy& copy) {
    const btBroadphaseProxy* proxy = from->getBroadphaseHandle();
    const int group = proxy ? proxy->m_collisionFilterGroup : btBroadphaseProxy::DefaultFilter;
    const int mask = proxy ? proxy->m_collisionFilterMask : btBroadphaseProxy::AllFilter;
    if (btRigidBody* body = btRigidBody::upcast(from)) {
        const btVector3 inverse = body->getInvInertiaDiagLocal();
        // No motion state is given, so the copy's pose comes only from CopyState and its own
        // steps.
        btRigidBody::btRigidBodyConstructionInfo info(
            Reciprocal(body->getInvMass()), nullptr, body->getCollisionShape(),
            btVector3(Reciprocal(inverse.x()), Reciprocal(inverse.y()), Reciprocal(inverse.z())));
        info.m_startWorldTransform = body->getWorldTransform();
        info.m_linearDamping = body->getLinearDamping();
        info.m_angularDamping = body->getAngularDamping();
        info.m_friction = body->getFriction();
        info.m_rollingFriction = body->getRollingFriction();
        info.m_spinningFriction = body->getSpinningFriction();
        info.m_restitution = body->getRestitution();
        info.m_linearSleepingThreshold = body->getLinearSleepingThreshold();
        info.m_angularSleepingThreshold = body->getAngularSleepingThreshold();
        auto rigid = std::make_unique<btRigidBody>(info);
        // The flags go on before the body is added, because addRigidBody reads them to tell static
        // bodies from moving ones and to decide on gravity.
        rigid->setCollisionFlags(body->getCollisionFlags());
        rigid->setFlags(body->getFlags());
        rigid->setLinearFactor(body->getLinearFactor());
        rigid->setAngularFactor(body->getAngularFactor());
        rigid->setCcdMotionThreshold(body->getCcdMotionThreshold());
        rigid->setCcdSweptSphereRadius(body->getCcdSweptSphereRadius());
        rigid->setContactProcessingThreshold(body->getContactProcessingThreshold());
        // Set before the add, since adding to the broadphase can already offer pairs to the
        // filter, which follows this pointer.
        rigid->setUserPointer(from);
        world.addRigidBody(rigid.get(), group, mask);
        rigid->setGravity(body->getGravity());  // after adding: the world sets its own otherwise
        copy.object = std::move(rigid);
    } else {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(from->getCollisionShape());
        object->setWorldTransform(from->getWorldTransform());
        object->setInterpolationWorldTransform(from->getInterpolationWorldTransform());
        object->setCollisionFlags(from->getCollisionFlags());
        object->setFriction(from->getFriction());
        object->setRollingFriction(from->getRollingFriction());
        object->setSpinningFriction(from->getSpinningFriction());
        object->setRestitution(from->getRestitution());
        object->setContactProcessingThreshold(from->getContactProcessingThreshold());
        object->setUserPointer(from);
        world.addCollisionObject(object.get(), group, mask);
        copy.object = std::move(object);
    }
    // Forced, because the plain setter refuses to leave the states that disable deactivation or
    // simulation. It comes after the add, which puts static bodies to sleep.
    copy.object->forceActivationState(from->getActivationState());
    copy.shape = from->getCollisionShape();
}

void BulletMirror::CopyState(const btCollisionObject* from, btCollisionObject* to) {
    if (to->getActivationState() != from->getActivationState()) to->forceActivationState(from->getActivationState());
    to->setDeactivationTime(from->getDeactivationTime());
    // Compared before the next line overwrites the old pose; the bounds update at the end depends
    // on it.
    const bool moved = !(to->getWorldTransform() == from->getWorldTransform());
    to->setWorldTransform(from->getWorldTransform());
    to->setInterpolationWorldTransform(from->getInterpolationWorldTransform());
    if (const btRigidBody* body = btRigidBody::upcast(from)) {
        auto* copy = static_cast<btRigidBody*>(to);
        copy->setLinearVelocity(body->getLinearVelocity());
        copy->setAngularVelocity(body->getAngularVelocity());
        copy->setInterpolationLinearVelocity(body->getInterpolationLinearVelocity());
        copy->setInterpolationAngularVelocity(body->getInterpolationAngularVelocity());
        // The apply calls add to the running totals, so the old totals are cleared first.
        copy->clearForces();
        copy->applyCentralForce(body->getTotalForce());
        copy->applyTorque(body->getTotalTorque());
    }
    // The step refreshes the bounds of awake bodies only, as in the source.
    if (moved && (!to->isActive() || to->isStaticObject())) world.updateSingleAabb(to);
}

double BulletMirror::MeanDrift() const {
    double sum = 0.0;
    int count = 0;
    for (const auto& [from, copy] : copies) {
        // Only awake dynamic bodies count, as resting ones would dilute the mean: drifts of 1 and
        // 3 average 2, but with 98 motionless bodies added they would show 0.04. Only positions
        // are compared, not rotations.
        if (!btRigidBody::upcast(from) || !from->isActive() || from->isStaticOrKinematicObject()) continue;
        sum += (from->getWorldTransform().getOrigin() - copy.object->getWorldTransform().getOrigin()).length();
        ++count;
    }
    return count > 0 ? sum / count : 0.0;
}

btRigidBody* BulletMirror::CopyOf(btRigidBody& from) {
    // Bullet attaches single-body joints to this shared static body. It is not in the world's
    // object list, so the lookup below would miss it, and it can serve both worlds as it is.
    if (&from == &btTypedConstraint::getFixedBody()) return &btTypedConstraint::getFixedBody();
    auto it = copies.find(&from);
    return it == copies.end() ? nullptr : static_cast<btRigidBody*>(it->second.object.get());
}

void BulletMirror::SyncConstraints() {
    for (int i = 0; i < source.getNumConstraints(); ++i) {
        // Other constraint types fail the cast and are not mirrored.
        auto* from = dynamic_cast<btGeneric6DofSpring2Constraint*>(source.getConstraint(i));
        if (!from) continue;
        btRigidBody* a = CopyOf(from->getRigidBodyA());
        btRigidBody* b = CopyOf(from->getRigidBodyB());
        if (!a || !b) continue;  // a joint on a body outside the world does nothing there either
        JointCopy& copy = joints[from];
        if (!copy.constraint) {
            // The rotation order is passed only here; frames, limits and motors are refreshed on
            // every Sync below.
            copy.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(
                *a, *b, from->getFrameOffsetA(), from->getFrameOffsetB(), from->getRotationOrder());
            world.addConstraint(copy.constraint.get(), LinksBodies(*from));
        }
        copy.seen = generation;
        btGeneric6DofSpring2Constraint& to = *copy.constraint;
        to.getFrameOffsetA() = from->getFrameOffsetA();
        to.getFrameOffsetB() = from->getFrameOffsetB();
        for (int axis = 0; axis < 3; ++axis) *to.getRotationalLimitMotor(axis) = *from->getRotationalLimitMotor(axis);
        *to.getTranslationalLimitMotor() = *from->getTranslationalLimitMotor();
        to.setBreakingImpulseThreshold(from->getBreakingImpulseThreshold());
        // Copied every time because the solver disables a joint whose impulse passes its breaking
        // threshold, and the copy may have done so in its own step.
        to.setEnabled(from->isEnabled());
    }
    for (auto it = joints.begin(); it != joints.end();) {
        // A joint skipped above for want of a copied body was not stamped either, so any older
        // copy of it goes too.
        bool gone = it->second.seen != generation;
        if (gone) world.removeConstraint(it->second.constraint.get());
        it = gone ? joints.erase(it) : std::next(it);
    }
}

}  // namespace Bench
