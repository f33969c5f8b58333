// NativePool: bodies made one after another sit side by side, and a freed place is reused
// before the pool grows, so debris made and destroyed burst after burst stays close together.

#include <cstdint>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "engine/physics/NativePool.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POOL_TEST_ASAN 1
#endif

namespace {

using Engine::NativeBody;
using Engine::NativeObject;
using Pool = Engine::NativePool<btRigidBody>;

template <class P>
std::uintptr_t Address(const P& object) {
    return reinterpret_cast<std::uintptr_t>(object.get());
}

TEST(NativePoolTest, BodiesMadeTogetherSitTogetherAndFreedPlacesAreReused) {
    std::vector<NativeBody> made;
    for (int i = 0; i < 6; ++i) made.emplace_back(Pool::Make());
    for (std::size_t i = 1; i < made.size(); ++i) {
        EXPECT_GT(Address(made[i]), Address(made[i - 1]));
        EXPECT_LE(Address(made[i]) - Address(made[i - 1]), 2 * sizeof(btRigidBody)) << "body " << i;
    }
    EXPECT_EQ(Address(made[0]) % 16, 0u) << "Bullet's alignment";
    EXPECT_FLOAT_EQ(made[2]->getInvMass(), 1.0f);

    const std::uintptr_t freed = Address(made[3]);
    made[3].reset();
    NativeBody next(Pool::Make());
    EXPECT_EQ(Address(next), freed);
    EXPECT_FLOAT_EQ(next->getInvMass(), 1.0f) << "built afresh in the reused place";
    next->setLinearVelocity(btVector3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(made[2]->getLinearVelocity().y(), 0.0f) << "neighbours untouched";
    EXPECT_FLOAT_EQ(made[4]->getLinearVelocity().y(), 0.0f) << "neighbours untouched";
}

TEST(NativePoolTest, CollisionObjectsHaveTheirOwnPool) {
    NativeObject a(Engine::NativePool<btCollisionObject>::Make());
    NativeObject b(Engine::NativePool<btCollisionObject>::Make());
    EXPECT_GT(Address(b), Address(a));
    EXPECT_LE(Address(b) - Address(a), 2 * sizeof(btCollisionObject));
    EXPECT_EQ(a->getCollisionShape(), nullptr);
    EXPECT_TRUE(a->isStaticObject()) << "a fresh collision object is static";
}

#ifdef POOL_TEST_ASAN
// A freed place stays in the pool, so only poisoning lets the sanitizer report a use after free.
TEST(NativePoolTest, UnderTheSanitizerAFreedPlaceIsPoisonedUntilReused) {
    NativeBody body(Pool::Make());
    btRigidBody* place = body.get();
    EXPECT_FALSE(__asan_address_is_poisoned(place));
    body.reset();
    EXPECT_TRUE(__asan_address_is_poisoned(place));
    NativeBody again(Pool::Make());
    EXPECT_EQ(again.get(), place);
    EXPECT_FALSE(__asan_address_is_poisoned(again.get()));
}
#endif

}  // namespace
