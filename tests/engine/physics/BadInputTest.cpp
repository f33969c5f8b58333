/*
 * Feeds unusable masses, sizes, vectors and poses to physics components and checks that each is
 * reported and that the simulation carries on with finite values. Each test captures warnings in a
 * WarningLog, steps the world and then reads the transforms back, since some values are refused at
 * the call and others are reported only by the time a step has run.
 */
#include <cmath>
#include <limits>

#include "tests/engine/physics/PhysicsFixture.h"

namespace PhysicsTesting {
namespace {

class BadInputTest : public PhysicsFixture {
protected:
    const float nan = std::numeric_limits<float>::quiet_NaN();
};

TEST_F(BadInputTest, ZeroOrNegativeMassHoldsTheBodyStatic) {
    // NaN is listed separately because it compares false with everything, so a plain `mass <= 0`
    // check would let it through.
    for (float mass : {0.0f, -2.0f, nan}) {
        // A new log for each mass, so a warning from an earlier round cannot satisfy the check.
        WarningLog log;
        GameObject* box = DynamicBox("Heavy", {0.0f, 5.0f, 0.0f});
        box->GetComponent<RigidBody>()->SetMass(mass);
        Step(10);
        EXPECT_TRUE(log.Contains("RigidBody on 'Heavy' has mass")) << mass;
        // Ten steps of falling would move the box far more than this tolerance, so it must have
        // been held.
        EXPECT_NEAR(box->transform()->position().y, 5.0f, 1e-6f) << mass;
        DestroyImmediate(box);
    }
}

TEST_F(BadInputTest, ZeroOrNegativeSizeUsesTheSmallestSize) {
    WarningLog log;
    GameObject* flat = StaticBox("Flat", {0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 1.0f});
    Step();
    EXPECT_TRUE(log.Contains("BoxCollider on 'Flat': size.x is 0"));
    EXPECT_TRUE(log.Contains("size.y is -1"));
    Bounds b = flat->GetComponent<BoxCollider>()->bounds();
    // The size in use must be positive yet tiny: neither the given 0 nor a normal default.
    EXPECT_GT(b.size().x, 0.0f);
    EXPECT_LT(b.size().x, 0.01f);
    GameObject* ball = DynamicSphere("Point", {3.0f, 5.0f, 0.0f}, 0.0f);
    Step(5);
    EXPECT_TRUE(log.Contains("SphereCollider on 'Point': radius is 0"));
    EXPECT_TRUE(std::isfinite(ball->transform()->position().y));
}

TEST_F(BadInputTest, NanVelocitiesForcesAndPosesAreRefusedAndTheWorldStaysFinite) {
    Ground();
    GameObject* box = DynamicBox("Crate", {0.0f, 3.0f, 0.0f});
    auto* rb = box->GetComponent<RigidBody>();
    Step(5);
    WarningLog log;
    glm::vec3 before = rb->velocity();
    rb->SetVelocity({nan, 0.0f, 0.0f});
    rb->AddForce({0.0f, nan, 0.0f});
    rb->SetAngularVelocity({0.0f, 0.0f, nan});
    // Exact equality is meant: a refused call leaves the velocity untouched, and no step has run
    // since `before` was read.
    EXPECT_EQ(rb->velocity(), before);
    EXPECT_TRUE(log.Contains("'Crate': velocity is not a finite vector"));
    EXPECT_TRUE(log.Contains("'Crate': force is not a finite vector"));
    glm::vec3 pose = box->transform()->position();
    box->transform()->SetPosition({nan, 1.0f, 0.0f});
    Step();
    EXPECT_TRUE(log.Contains("'Crate' was given a pose that is not finite"));
    glm::vec3 after = box->transform()->position();
    EXPECT_TRUE(std::isfinite(after.x) && std::isfinite(after.y) && std::isfinite(after.z));
    // The body goes back to its last good position; the finite y of 1 in the refused pose is not
    // taken on its own.
    EXPECT_NEAR(after.x, pose.x, 1e-3f);
    // Further steps would bring out a NaN that had stayed inside the simulation.
    Step(30);
    EXPECT_TRUE(std::isfinite(box->transform()->position().y));
}

}  // namespace
}  // namespace PhysicsTesting
