#pragma once

// Internal to engine/physics: Bullet's discrete dynamics world with our two hooks.

#include <btBulletDynamicsCommon.h>

namespace Engine {

class PhysicsWorld;

/// Bullet's world, with:
/// - contact points of collider pairs that must not touch removed after collision detection and
///   before the solver (only needed for bodies whose parts differ in layers);
/// - its own transform integration: each body's angular speed is capped at its
///   `maxAngularVelocity` before its pose advances, and continuous detection clamps the motion
///   of any body (compound ones too) at the first surface its swept sphere meets, honouring the
///   same per-collider filtering as contacts. Bullet's predictive contacts are not used: they
///   cannot name the collider they touch.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    DynamicsWorld(PhysicsWorld& owner, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                  btConstraintSolver* solver, btCollisionConfiguration* configuration);

    /// Whether the body `me` may be stopped by `other` (its compound child `childIndex`, or any
    /// part when negative).
    bool MayHit(const btCollisionObject* me, const btCollisionObject* other, int childIndex) const;

    /// The angular speed cap the next step's integration applies to `body`, set before each step
    /// from its component: carried on the native body, so the integration reads nothing else.
    static void SetAngularSpeedCap(btRigidBody& body, btScalar cap);
    static btScalar AngularSpeedCap(const btRigidBody& body);

protected:
    void solveConstraints(btContactSolverInfo& solverInfo) override;
    void integrateTransforms(btScalar timeStep) override;
    void createPredictiveContacts(btScalar timeStep) override;

private:
    bool ClampMotion(btRigidBody* body, btTransform& predicted);

    PhysicsWorld& owner;
};

}  // namespace Engine
