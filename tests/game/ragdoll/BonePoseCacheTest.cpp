// The walker's per-step pose cache: inside a step it answers what the body says, once read; outside
// a step, and for bones beyond its room, every read goes to the body, so a pose that moved since
// the last step is never answered stale.

#include <vector>

#include "tests/engine/physics/PhysicsFixture.h"
#include "game/ragdoll/BonePoseCache.h"

namespace PhysicsTesting {
namespace {

class BonePoseCacheTest : public PhysicsFixture {};

void ExpectSamePose(PIDRagdoll::BonePoseCache& cache, const RigidBody& body, const char* when) {
    const glm::quat r = body.rotation();
    const glm::vec3 p = body.position();
    const glm::quat cached = cache.Rotation(body);
    EXPECT_TRUE(cached == r) << when;
    EXPECT_TRUE(cache.Position(body) == p) << when;
}

TEST_F(BonePoseCacheTest, AnswersTheBodysPoseWithinAStepAndReadsAfreshOutsideOne) {
    auto* body = DynamicBox("Bone", {0.0f, 5.0f, 0.0f})->GetComponent<RigidBody>();
    body->SetAngularVelocity({1.0f, 2.0f, 0.5f});
    Step();
    PIDRagdoll::BonePoseCache cache;
    ExpectSamePose(cache, *body, "before any step");
    {
        const PIDRagdoll::BonePoseStep step(cache);
        ExpectSamePose(cache, *body, "first read in the step");
        ExpectSamePose(cache, *body, "again in the step");
    }
    Step(3);   // falls and turns: the last step's answers no longer hold
    ExpectSamePose(cache, *body, "after the step, outside the next");
    const PIDRagdoll::BonePoseStep step(cache);
    ExpectSamePose(cache, *body, "in the next step");
}

TEST_F(BonePoseCacheTest, MoreBonesThanItsRoomAreReadFromTheirBodies) {
    std::vector<RigidBody*> bodies;
    for (int i = 0; i < 20; ++i) {
        auto* body = DynamicBox("Bone", {2.0f * static_cast<float>(i), 5.0f, 0.0f})->GetComponent<RigidBody>();
        body->SetAngularVelocity({0.1f * static_cast<float>(i), 1.0f, 0.0f});
        bodies.push_back(body);
    }
    Step();
    PIDRagdoll::BonePoseCache cache;
    const PIDRagdoll::BonePoseStep step(cache);
    for (int pass = 0; pass < 2; ++pass)
        for (RigidBody* body : bodies) ExpectSamePose(cache, *body, pass == 0 ? "first pass" : "second pass");
}

}  // namespace
}  // namespace PhysicsTesting
