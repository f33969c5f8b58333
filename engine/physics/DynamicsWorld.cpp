/*
 * Replaces Bullet's transform integration with one that limits spin and stops fast bodies at the
 * first surface they may hit. In a step, unwanted contact points are filtered before the solver
 * runs; afterwards each active dynamic body has its angular velocity capped, its pose predicted,
 * that prediction shortened by a sphere sweep if it moved far enough, and the result applied. The
 * sweep asks the owning PhysicsWorld which colliders may touch.
 */
#include "engine/physics/DynamicsWorld.h"

#include <cstring>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace Engine {

namespace {

constexpr int kBodyTag = 1;

/// The nearest surface a body's swept sphere meets, skipping itself, triggers and colliders
/// its parts may not touch.
class SweepToFirstContact final : public btCollisionWorld::ClosestConvexResultCallback {
public:
    SweepToFirstContact(const DynamicsWorld& world, btRigidBody* me, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), world(world), me(me) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return other != me && other->hasContactResponse() && world.MayHit(me, other, -1);
    }

    // Rejected hits return without calling the base class, so the closest fraction is not
    // shortened and a surface farther along can still be found.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        if (!result.m_hitCollisionObject->hasContactResponse()) return 1.0f;
        // A negative child means any part of the other body, the same convention MayHit uses.
        int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        if (!world.MayHit(me, result.m_hitCollisionObject, child)) return 1.0f;
        // The normal must be in world space because it is compared with the world-space motion
        // below. Moving (0,-2,0) onto a floor with normal (0,1,0) gives -2, which counts as
        // approaching.
        btVector3 normal = normalInWorldSpace
                               ? result.m_hitNormalLocal
                               : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // Surfaces the body moves away from (or only grazes) do not stop it.
        if (normal.dot(m_convexToWorld - m_convexFromWorld) >= -allowedPenetration) return 1.0f;
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }

    btScalar allowedPenetration = 0.0f;

private:
    const DynamicsWorld& world;
    btRigidBody* me;
};

}  // namespace

DynamicsWorld::DynamicsWorld(PhysicsWorld& owner, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                             btConstraintSolver* solver, btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), owner(owner) {}

bool DynamicsWorld::MayHit(const btCollisionObject* me, const btCollisionObject* other, int childIndex) const {
    return owner.BodyMayTouch(me, other, childIndex);
}

// Bullet's third user index is free; it holds the cap's bits (memcpy: the browser build's
// standard library has no std::bit_cast).
static_assert(sizeof(btScalar) == sizeof(int));

void DynamicsWorld::SetAngularSpeedCap(btRigidBody& body, btScalar cap) {
    int bits = 0;
    // The bits are copied, not converted, so AngularSpeedCap gets back exactly the same float,
    // fractions included.
    std::memcpy(&bits, &cap, sizeof bits);
    body.setUserIndex3(bits);
}

btScalar DynamicsWorld::AngularSpeedCap(const btRigidBody& body) {
    const int bits = body.getUserIndex3();
    btScalar cap = 0;
    std::memcpy(&cap, &bits, sizeof cap);
    return cap;
}

void DynamicsWorld::solveConstraints(btContactSolverInfo& solverInfo) {
    // The filter has to run before the base call, since the solver would already push apart any
    // pair whose points were still there.
    if (owner.nonUniformBodies > 0) owner.FilterContactPoints();
    btDiscreteDynamicsWorld::solveConstraints(solverInfo);
}

// Only releases the old list and creates nothing, so no predictive contact reaches the solver.
void DynamicsWorld::createPredictiveContacts(btScalar) { releasePredictiveContacts(); }

bool DynamicsWorld::ClampMotion(btRigidBody* body, btTransform& predicted) {
    btScalar motion = (predicted.getOrigin() - body->getWorldTransform().getOrigin()).length2();
    // Both sides are squared distances: a threshold of 0.5 is stored as 0.25. A threshold of zero
    // turns the sweep off for the body.
    if (!(body->getCcdSquareMotionThreshold() > 0.0f) || motion <= body->getCcdSquareMotionThreshold()) return false;
    SweepToFirstContact sweep(*this, body, body->getWorldTransform().getOrigin(), predicted.getOrigin());
    sweep.allowedPenetration = getDispatchInfo().m_allowedCcdPenetration;
    btSphereShape sphere(body->getCcdSweptSphereRadius());
    btTransform target = predicted;
    // Keeping the start rotation makes the sweep a pure translation.
    target.setBasis(body->getWorldTransform().getBasis());
    convexSweepTest(&sphere, body->getWorldTransform(), target, sweep);
    if (!sweep.hasHit() || !(sweep.m_closestHitFraction < 1.0f)) return false;
    // Stop at the first surface; the contact there is resolved by the next step.
    body->setHitFraction(sweep.m_closestHitFraction);
    // Predicts again over a shorter time, so rotation is cut along with translation: a hit at 0.25
    // of a 0.02 s step advances the body by 0.005 s.
    body->predictIntegratedTransform(m_solverInfo.m_timeStep * sweep.m_closestHitFraction, predicted);
    body->setHitFraction(0.0f);
    return true;
}

void DynamicsWorld::integrateTransforms(btScalar timeStep) {
    btTransform predicted;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        body->setHitFraction(1.0f);
        if (!body->isActive() || body->isStaticOrKinematicObject()) continue;
        // The third user index is read as a cap only on bodies carrying this tag.
        if (body->getUserIndex() == kBodyTag) {
            btScalar cap = AngularSpeedCap(*body);
            btScalar speed = body->getAngularVelocity().length();
            // Scaling keeps the spin axis: speed 10 with cap 7 is multiplied by 0.7. A body at
            // rest never gets here with a cap of 0, so there is no division by zero. This precedes
            // the prediction, which reads the angular velocity.
            if (speed > cap) body->setAngularVelocity(body->getAngularVelocity() * (cap / speed));
        }
        body->predictIntegratedTransform(timeStep, predicted);
        if (getDispatchInfo().m_useContinuous) ClampMotion(body, predicted);
        body->proceedToTransform(predicted);
    }
}

}  // namespace Engine
