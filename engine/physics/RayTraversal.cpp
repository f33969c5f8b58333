#include "engine/physics/RayTraversal.h"

#include <algorithm>
#include <array>
#include <optional>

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
        AimRay(*this, from, to);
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

/// `btDbvt::rayTestInternal` with the broadphase's query bounds (none) for several rays at once:
/// each node is tested for the rays that passed its parent, and a leaf goes to every ray that
/// passed it, so each ray meets its objects exactly as its own walk would (the same node test,
/// the second child first). The walks are called directly rather than through two virtual calls
/// per leaf, and a node's children are fetched as they are pushed, since the nodes lie scattered
/// over the heap.
void WalkTree(const btDbvt& tree, std::span<RayWalk* const> walks, btAlignedObjectArray<const btDbvtNode*>& nodes,
              btAlignedObjectArray<unsigned>& rays) {
    if (!tree.m_root) return;
    if (nodes.size() < btDbvt::DOUBLE_STACKSIZE) nodes.resize(btDbvt::DOUBLE_STACKSIZE);
    if (rays.size() < nodes.size()) rays.resize(nodes.size());
    int depth = 1;
    nodes[0] = tree.m_root;
    rays[0] = (1u << walks.size()) - 1u;
    btVector3 bounds[2];
    do {
        --depth;
        const btDbvtNode* node = nodes[depth];
        const unsigned asked = rays[depth];
        bounds[0] = node->volume.Mins();
        bounds[1] = node->volume.Maxs();
        unsigned passed = 0;
        for (std::size_t k = 0; k < walks.size(); ++k) {
            if (!(asked & (1u << k))) continue;
            const RayWalk& walk = *walks[k];
            btScalar tmin = btScalar(1);
            if (btRayAabb2(walk.Origin(), walk.m_rayDirectionInverse, walk.m_signs, bounds, tmin, btScalar(0),
                           walk.m_lambda_max))
                passed |= 1u << k;
        }
        if (!passed) continue;
        if (node->isleaf()) {
            for (std::size_t k = 0; k < walks.size(); ++k)
                if (passed & (1u << k)) walks[k]->process(static_cast<const btBroadphaseProxy*>(node->data));
            continue;
        }
        if (depth + 2 > nodes.size()) {
            nodes.resize(nodes.size() * 2);
            rays.resize(nodes.size());
        }
        __builtin_prefetch(node->childs[0]);
        __builtin_prefetch(node->childs[1]);
        nodes[depth] = node->childs[0];
        rays[depth++] = passed;
        nodes[depth] = node->childs[1];
        rays[depth++] = passed;
    } while (depth);
}

}  // namespace

void AimRay(btBroadphaseRayCallback& callback, const btVector3& from, const btVector3& to) {
    btVector3 direction = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
        callback.m_rayDirectionInverse[i] =
            direction[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / direction[i];
        callback.m_signs[i] = callback.m_rayDirectionInverse[i] < btScalar(0);
    }
    callback.m_lambda_max = direction.dot(to - from);
}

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

void RayTestWorld(btDbvtBroadphase& broadphase, std::span<const RayTest> tests) {
    const std::size_t count = std::min(tests.size(), kMaxRayTests);
    std::array<std::optional<RayWalk>, kMaxRayTests> made;
    std::array<RayWalk*, kMaxRayTests> walks{};
    for (std::size_t i = 0; i < count; ++i) walks[i] = &made[i].emplace(tests[i].from, tests[i].to, *tests[i].callback);
    // As `btDbvtBroadphase::rayTest`: the moving objects' tree, then the resting ones', on the
    // broadphase's own stack (with the rays still asking at each entry beside it).
    thread_local btAlignedObjectArray<unsigned> rays;
    btAlignedObjectArray<const btDbvtNode*>& nodes = broadphase.m_rayTestStacks[0];
    const std::span<RayWalk* const> asked(walks.data(), count);
    WalkTree(broadphase.m_sets[0], asked, nodes, rays);
    WalkTree(broadphase.m_sets[1], asked, nodes, rays);
}

void RayTestWorld(btDbvtBroadphase& broadphase, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& callback) {
    const RayTest test{from, to, &callback};
    RayTestWorld(broadphase, std::span<const RayTest>(&test, 1));
}

}  // namespace Engine
