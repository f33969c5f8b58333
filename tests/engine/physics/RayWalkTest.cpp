// The world ray walk and the body rotation maths: both stand in for Bullet's own code and must
// give exactly what it gives (the order objects are met in decides ties between equal hits; the
// rotation bits feed the ragdolls' controllers).

#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include "engine/physics/BodyPose.h"
#include "engine/physics/RayTraversal.h"

namespace {

using Engine::BulletMath::InverseOf;
using Engine::BulletMath::ObjectRotation;

/// Notes each object offered to it and wants none, so every leaf the walk reaches is offered.
struct OfferRecorder final : btCollisionWorld::RayResultCallback {
    std::vector<const void*> offered;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const_cast<OfferRecorder*>(this)->offered.push_back(proxy->m_clientObject);
        return false;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult&, bool) override { return m_closestHitFraction; }
};

/// Bullet's own walk, noting the objects in the order it hands them over.
struct ProxyRecorder final : btBroadphaseRayCallback {
    std::vector<const void*> offered;
    ProxyRecorder(const btVector3& from, const btVector3& to) { Engine::AimRay(*this, from, to); }
    bool process(const btBroadphaseProxy* proxy) override {
        offered.push_back(proxy->m_clientObject);
        return true;
    }
};

TEST(RayWalkTest, MeetsTheObjectsOfBothTreesInBulletsOrderAloneAndInABatch) {
    btDbvtBroadphase broadphase;
    btBoxShape box(btVector3(0.3f, 0.3f, 0.3f));
    std::mt19937 random(11);
    std::uniform_real_distribution<float> spread(-4.0f, 4.0f);
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (int i = 0; i < 120; ++i) {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(&box);
        btVector3 at(spread(random), spread(random) * 0.5f, spread(random));
        btVector3 lo = at - btVector3(0.3f, 0.3f, 0.3f), hi = at + btVector3(0.3f, 0.3f, 0.3f);
        object->setBroadphaseHandle(broadphase.createProxy(lo, hi, BOX_SHAPE_PROXYTYPE, object.get(), 1, -1, nullptr));
        objects.push_back(std::move(object));
    }
    // Resting proxies move to the second tree as the broadphase updates; moving some keeps them
    // in the first, so both trees are walked.
    for (int round = 0; round < 8; ++round) {
        for (std::size_t i = 0; i < objects.size(); i += 3) {
            btBroadphaseProxy* proxy = objects[i]->getBroadphaseHandle();
            btVector3 shift(0.01f * static_cast<float>(round), 0.0f, 0.0f);
            broadphase.setAabb(proxy, proxy->m_aabbMin + shift, proxy->m_aabbMax + shift, nullptr);
        }
        broadphase.calculateOverlappingPairs(nullptr);
    }
    ASSERT_NE(broadphase.m_sets[0].m_root, nullptr);
    ASSERT_NE(broadphase.m_sets[1].m_root, nullptr);

    const struct {
        btVector3 from, to;
    } rays[] = {
        {{0.0f, 3.0f, 0.0f}, {0.0f, -3.0f, 0.0f}},     // straight down through the middle
        {{-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}},    // across everything
        {{1.2f, 0.5f, -0.7f}, {1.2f, 0.3f, -0.7f}},    // a short probe
        {{-4.0f, 1.0f, 2.0f}, {4.0f, -1.0f, 2.0f}},    // slanted, along one axis
        {{0.0f, 9.0f, 0.0f}, {0.0f, 8.0f, 0.0f}},      // above everything: meets nothing
    };
    std::vector<std::vector<const void*>> expected;
    for (const auto& ray : rays) {
        ProxyRecorder bullet(ray.from, ray.to);
        broadphase.rayTest(ray.from, ray.to, bullet);
        OfferRecorder ours;
        Engine::RayTestWorld(broadphase, ray.from, ray.to, ours);
        EXPECT_EQ(ours.offered, bullet.offered) << "ray from " << ray.from.x() << "," << ray.from.y() << ","
                                                << ray.from.z();
        expected.push_back(bullet.offered);
    }
    // All of them in one walk: each is met in its own order.
    std::vector<OfferRecorder> together(std::size(rays));
    std::vector<Engine::RayTest> tests;
    for (std::size_t i = 0; i < std::size(rays); ++i) tests.push_back({rays[i].from, rays[i].to, &together[i]});
    Engine::RayTestWorld(broadphase, tests);
    for (std::size_t i = 0; i < std::size(rays); ++i) EXPECT_EQ(together[i].offered, expected[i]) << "ray " << i;
    for (auto& object : objects) broadphase.destroyProxy(object->getBroadphaseHandle(), nullptr);
}

bool SameBits(const glm::quat& a, const glm::quat& b) {
    return std::bit_cast<std::uint32_t>(a.w) == std::bit_cast<std::uint32_t>(b.w) &&
           std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
           std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

TEST(RayWalkTest, ObjectRotationGivesTheProductsBitsForEveryFrame) {
    const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::quat turned = glm::normalize(glm::quat(0.9f, 0.1f, -0.3f, 0.2f));
    const glm::quat frames[] = {
        glm::normalize(glm::quat(0.7f, -0.2f, 0.5f, 0.1f)),   // no zero: the identity is skipped
        glm::quat(0.7071068f, 0.0f, 0.7071068f, 0.0f),         // zeros: their signs come from the product
        glm::quat(0.7071068f, -0.0f, -0.7071068f, -0.0f),
        glm::quat(-0.0f, 1.0f, 0.0f, 0.0f),
        glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
        glm::quat(0.5f, 1e-30f, -1e-30f, 0.5f),                 // tiny but not zero
    };
    for (const glm::quat& frame : frames) {
        for (const glm::quat& principal : {identity, glm::quat(1.0f, -0.0f, -0.0f, -0.0f), turned}) {
            EXPECT_TRUE(SameBits(ObjectRotation(frame, principal), frame * InverseOf(principal)))
                << frame.w << " " << frame.x << " " << frame.y << " " << frame.z;
        }
    }
}

}  // namespace
