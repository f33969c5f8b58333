#pragma once

// A bare Bullet world that steps the same bodies as one of our physics worlds, for measuring
// what our layer adds on top of Bullet.

#include <memory>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

namespace Bench {

/// A plain btDiscreteDynamicsWorld holding a copy of every collision object and constraint of a
/// source world: the same shapes (shared), masses, inertia, materials, damping, sleep thresholds,
/// gravity, continuous detection settings, joint frames, limits and motors, with the same
/// solver settings and the same pair filter. No layer code runs around its step.
///
/// `Sync` (untimed, before each step of the source) brings the copy to the source's state: objects
/// the source added or removed since, and every pose, velocity, accumulated force and activation
/// state. `Step` then runs one bare `stepSimulation` from exactly the state the source is about to
/// step from, so the two are timed on the same configuration every step. Its pair filter asks the
/// source's, about the source's objects: step the copy before the source destroys any.
class BulletMirror {
public:
    explicit BulletMirror(btDiscreteDynamicsWorld& source);
    ~BulletMirror();
    BulletMirror(const BulletMirror&) = delete;
    BulletMirror& operator=(const BulletMirror&) = delete;

    void Sync();
    void Step(float fixedDeltaTime) { world.stepSimulation(fixedDeltaTime, 0, fixedDeltaTime); }

    /// After both stepped: the mean distance between the awake bodies and their copies, a check
    /// that the copy stepped what the source stepped.
    double MeanDrift() const;

    int objectCount() const { return world.getNumCollisionObjects(); }
    int constraintCount() const { return world.getNumConstraints(); }

private:
    struct Copy {
        std::unique_ptr<btCollisionObject> object;
        const btCollisionShape* shape = nullptr;  ///< the source's shape when copied
        unsigned seen = 0;
    };
    struct JointCopy {
        std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
        unsigned seen = 0;
    };
    class Filter;

    void AddCopy(btCollisionObject* source, Copy& copy);
    void CopyState(const btCollisionObject* source, btCollisionObject* copy);
    btRigidBody* CopyOf(btRigidBody& source);  ///< null when it has no copy
    void SyncConstraints();

    btDiscreteDynamicsWorld& source;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::unique_ptr<Filter> filter;
    std::unordered_map<const btCollisionObject*, Copy> copies;
    std::unordered_map<const btTypedConstraint*, JointCopy> joints;
    unsigned generation = 0;
};

}  // namespace Bench
