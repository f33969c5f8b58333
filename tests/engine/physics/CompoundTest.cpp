/*
 * Checks that colliders on child objects act as parts of the parent's rigid body while keeping
 * their own identity in contacts, queries and layer rules. Most tests call Build for the
 * two-footed body, step the world, then ask TouchingParts which feet made contact or read where
 * the body came to rest. The last two change the make-up of a body after stepping has begun.
 */
#include "engine/physics/PhysicsWorld.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace PhysicsTesting {
namespace {

/// A body with two box feet under it: "Left" at x = -1 and "Right" at x = +1.
class CompoundTest : public PhysicsFixture {
protected:
    // Each foot is half a unit high and level with the body's origin, so the body rests at y =
    // 0.25 on the ground. The feet get their colliders before the rigid body exists, so it has to
    // pick up colliders already below it.
    void Build(float height) {
        body = Object("Body", {0.0f, height, 0.0f});
        left = Object("Left", {-1.0f, 0.0f, 0.0f}, body->transform());
        left->AddComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
        right = Object("Right", {1.0f, 0.0f, 0.0f}, body->transform());
        right->AddComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
        rb = body->AddComponent<RigidBody>();
        log = body->AddComponent<ReportRecorder>();
    }
    // Gathers the names over all recorded entries, not just the latest, so a foot that touched
    // only briefly is still listed. Duplicates are dropped and the names sorted, which lets tests
    // compare with a fixed list.
    std::vector<std::string> TouchingParts() const {
        std::vector<std::string> names;
        for (const auto& e : log->entries)
            for (const ContactPoint& p : e.points)
                if (std::find(names.begin(), names.end(), p.thisCollider->gameObject()->name) == names.end())
                    names.push_back(p.thisCollider->gameObject()->name);
        std::sort(names.begin(), names.end());
        return names;
    }

    GameObject *body = nullptr, *left = nullptr, *right = nullptr;
    RigidBody* rb = nullptr;
    ReportRecorder* log = nullptr;
};

TEST_F(CompoundTest, ChildColliderIsNamedInContactsRaycastsAndSphereCasts) {
    StaticBox("Step", {1.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 1.0f});  // only the right foot lands on it
    Build(2.0f);
    // With support under one foot only, the body would tip over and might bring the other foot
    // into contact.
    rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
    Step(40);
    EXPECT_EQ(TouchingParts(), std::vector<std::string>{"Right"});
    EXPECT_EQ(left->GetComponent<BoxCollider>()->attachedRigidbody(), rb);

    RaycastHit hit;
    // Both queries start above the feet and point down, one at each foot's x, so each must name
    // the child it hits and report the shared body.
    ASSERT_TRUE(physics.Raycast(Ray{{-1.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}}, hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "Left");
    EXPECT_EQ(hit.rigidbody, rb);
    ASSERT_TRUE(physics.SphereCast({1.0f, 10.0f, 0.0f}, 0.1f, {0.0f, -1.0f, 0.0f}, hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "Right");
    EXPECT_EQ(hit.rigidbody, rb);
}

TEST_F(CompoundTest, ExcludeLayersOnOneChildStopsOnlyThatChild) {
    Ground();
    Build(1.0f);
    rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
    // The left foot passes through the ground, so the right one alone carries the body. Rotation
    // is frozen above to keep it level.
    left->GetComponent<BoxCollider>()->SetExcludeLayers(LayerMask::Of(6));  // the ground layer
    Step(60);
    EXPECT_EQ(TouchingParts(), std::vector<std::string>{"Right"});
    EXPECT_NEAR(body->transform()->position().y, 0.25f, 0.05f) << "the right foot still stands on the ground";
}

TEST_F(CompoundTest, ChildGetsItsOwnBodyAtRunTime) {
    Ground();
    Build(1.0f);
    Step(5);
    // The nearest body wins: the right foot moves over to its own, while the left one stays with
    // the parent's.
    auto* own = right->AddComponent<RigidBody>();
    EXPECT_EQ(right->GetComponent<BoxCollider>()->attachedRigidbody(), own);
    EXPECT_EQ(left->GetComponent<BoxCollider>()->attachedRigidbody(), rb);
    right->GetComponent<BoxCollider>();
    Step(60);
    // The foot now falls by itself and rests at half its height of 0.5.
    EXPECT_NEAR(right->transform()->position().y, 0.25f, 0.05f);
}

TEST_F(CompoundTest, BoxColliderAddedAtRunTimeJoinsTheBody) {
    Ground();
    body = Object("Body", {0.0f, 3.0f, 0.0f});
    rb = body->AddComponent<RigidBody>();
    // Kinematic keeps the body from falling while it has no collider to land on.
    rb->SetIsKinematic(true);
    Step(5);
    EXPECT_NEAR(body->transform()->position().y, 3.0f, 1e-5f);
    body->AddComponent<BoxCollider>();
    rb->SetIsKinematic(false);
    Step(80);
    // The added box has its default size, and a resting height of 0.5 is half of one unit.
    EXPECT_NEAR(body->transform()->position().y, 0.5f, 0.05f);
}

}  // namespace
}  // namespace PhysicsTesting
