#include "engine/physics/RayTraversal.h"

namespace Engine {

namespace {

/// Bullet's broadphase walk of one ray, handing each wanted object to the narrow phase.
class RayWalk final : public btBroadphaseRayCallback {
public:
    RayWalk(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& callback)
        : from(from), to(to), callback(callback) {
        fromFrame.setIdentity();
        fromFrame.setOrigin(from);
        toFrame.setIdentity();
        toFrame.setOrigin(to);
        btVector3 direction = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = direction[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / direction[i];
            m_signs[i] = m_rayDirectionInverse[i] < btScalar(0);
        }
        m_lambda_max = direction.dot(to - from);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        // Nothing can come nearer than a hit at the very start.
        if (callback.m_closestHitFraction == btScalar(0)) return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!callback.needsCollision(object->getBroadphaseHandle())) return true;
        const btCollisionShape* shape = object->getCollisionShape();
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
            btScalar fraction;
            btVector3 normal;
            if (RayEntersBox(half, object->getWorldTransform(), from, to, fraction, normal)) {
                if (fraction < callback.m_closestHitFraction) {
                    btCollisionWorld::LocalRayResult result(object, nullptr, normal, fraction);
                    callback.addSingleResult(result, true);
                }
                return true;
            }
            if (!StartsInside(half, object->getWorldTransform())) return true;
        }
        btCollisionWorld::rayTestSingle(fromFrame, toFrame, object, shape, object->getWorldTransform(), callback);
        return true;
    }

    const btVector3& Origin() const { return from; }

private:
    bool StartsInside(const btVector3& half, const btTransform& frame) const {
        const btVector3 local = frame.invXform(from);
        return btFabs(local.x()) <= half.x() && btFabs(local.y()) <= half.y() && btFabs(local.z()) <= half.z();
    }

    btVector3 from, to;
    btTransform fromFrame, toFrame;
    btCollisionWorld::RayResultCallback& callback;
};

/// `btDbvt::rayTestInternal` with the broadphase's query bounds (none): the same node test and
/// the same order (the second child first), with the walk called directly rather than through
/// two virtual calls per leaf, and a node's children fetched as they are pushed, since the
/// nodes lie scattered over the heap.
void WalkTree(const btDbvt& tree, RayWalk& walk, btAlignedObjectArray<const btDbvtNode*>& stack) {
    if (!tree.m_root) return;
    if (stack.size() < btDbvt::DOUBLE_STACKSIZE) stack.resize(btDbvt::DOUBLE_STACKSIZE);
    int depth = 1;
    stack[0] = tree.m_root;
    btVector3 bounds[2];
    do {
        const btDbvtNode* node = stack[--depth];
        bounds[0] = node->volume.Mins();
        bounds[1] = node->volume.Maxs();
        btScalar tmin = btScalar(1);
        if (!btRayAabb2(walk.Origin(), walk.m_rayDirectionInverse, walk.m_signs, bounds, tmin, btScalar(0),
                        walk.m_lambda_max))
            continue;
        if (node->isleaf()) {
            walk.process(static_cast<const btBroadphaseProxy*>(node->data));
            continue;
        }
        if (depth + 2 > stack.size()) stack.resize(stack.size() * 2);
        __builtin_prefetch(node->childs[0]);
        __builtin_prefetch(node->childs[1]);
        stack[depth++] = node->childs[0];
        stack[depth++] = node->childs[1];
    } while (depth);
}

}  // namespace

bool RayEntersBox(const btVector3& half, const btTransform& frame, const btVector3& from, const btVector3& to,
                  btScalar& fraction, btVector3& normal) {
    const btVector3 start = frame.invXform(from);
    const btVector3 delta = frame.getBasis().transpose() * (to - from);
    btScalar enter = btScalar(-1), leave = btScalar(1);
    int enterAxis = -1;
    for (int i = 0; i < 3; ++i) {
        if (btFabs(delta[i]) < SIMD_EPSILON) {
            if (btFabs(start[i]) > half[i]) return false;   // parallel to this slab and outside it
            continue;
        }
        btScalar near = (-half[i] - start[i]) / delta[i];
        btScalar far = (half[i] - start[i]) / delta[i];
        if (near > far) btSwap(near, far);
        if (near > enter) {
            enter = near;
            enterAxis = i;
        }
        if (far < leave) leave = far;
        if (enter > leave) return false;
    }
    if (enterAxis < 0 || enter < btScalar(0)) return false;   // starts inside (or behind a face)
    btVector3 local(0, 0, 0);
    local[enterAxis] = delta[enterAxis] > btScalar(0) ? btScalar(-1) : btScalar(1);
    normal = frame.getBasis() * local;
    fraction = enter;
    return true;
}

void RayTestWorld(btDbvtBroadphase& broadphase, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& callback) {
    RayWalk walk(from, to, callback);
    // As `btDbvtBroadphase::rayTest`: the moving objects' tree, then the resting ones', on the
    // broadphase's own stack.
    btAlignedObjectArray<const btDbvtNode*>& stack = broadphase.m_rayTestStacks[0];
    WalkTree(broadphase.m_sets[0], walk, stack);
    WalkTree(broadphase.m_sets[1], walk, stack);
}

}  // namespace Engine
