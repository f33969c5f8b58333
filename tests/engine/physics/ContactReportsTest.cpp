/*
 * Records contact and trigger reports on both objects of a pair and checks their order, contents
 * and absence. A ReportRecorder is attached to each object of interest, the world is stepped
 * through a fall or a change, and the recorded entries are compared. Because a recorder sees only
 * what happens after it is added, the point at which a test attaches it is part of the check.
 */
#include "tests/engine/physics/PhysicsFixture.h"

namespace PhysicsTesting {
namespace {

class ContactReportsTest : public PhysicsFixture {};

TEST_F(ContactReportsTest, EnterStayExitArriveInOrderWithAnImpulseOnARealHit) {
    GameObject* ground = Ground();
    auto* groundLog = ground->AddComponent<ReportRecorder>();
    GameObject* ball = DynamicSphere("Ball", {0.0f, 2.0f, 0.0f});
    auto* ballLog = ball->AddComponent<ReportRecorder>();
    Step(60);
    ASSERT_GE(ballLog->Count("Enter"), 1);
    EXPECT_EQ(ballLog->entries.front().what, "Enter");
    EXPECT_EQ(ballLog->entries.front().other, "Ground");
    EXPECT_GT(glm::length(ballLog->entries.front().impulse), 0.0f);
    EXPECT_GT(ballLog->entries.front().impulse.y, 0.0f) << "the ground pushes the ball up";
    EXPECT_GT(ballLog->entries.front().relativeVelocity.y, 4.0f) << "seen from the falling ball, the ground comes up";
    ASSERT_FALSE(ballLog->entries.front().points.empty());
    EXPECT_NEAR(ballLog->entries.front().points[0].normal.y, 1.0f, 1e-3f) << "normal points from the ground to the ball";
    EXPECT_EQ(groundLog->entries.front().what, "Enter");
    // The same contact seen from the ground has its normal reversed, pointing down.
    EXPECT_LT(groundLog->entries.front().points[0].normal.y, -0.99f);

    // Moving the ball away by its transform must end the contact just as bouncing off would, with
    // an Exit on both sides.
    ball->transform()->SetPosition({0.0f, 5.0f, 0.0f});
    Step(2);
    EXPECT_EQ(ballLog->Sequence(), "Enter Stay Exit");
    EXPECT_EQ(groundLog->Sequence(), "Enter Stay Exit");
}

// The sphere's lowest point starts at 1 - 0.5 - 0.25 = 0.25, so a short drop makes contact. The
// body has no collider of its own, yet it must hear the report, with the foot named as the part
// that touched.
TEST_F(ContactReportsTest, BodyObjectHearsItsChildCollidersContacts) {
    Ground();
    GameObject* body = Object("Body", {0.0f, 1.0f, 0.0f});
    body->AddComponent<RigidBody>();
    GameObject* foot = Object("Foot", {0.0f, -0.5f, 0.0f}, body->transform());
    foot->AddComponent<SphereCollider>()->SetRadius(0.25f);
    auto* bodyLog = body->AddComponent<ReportRecorder>();
    auto* footLog = foot->AddComponent<ReportRecorder>();
    Step(50);
    EXPECT_GE(bodyLog->Count("Enter"), 1);
    EXPECT_GE(footLog->Count("Enter"), 1);
    ASSERT_FALSE(bodyLog->entries.front().points.empty());
    EXPECT_EQ(bodyLog->entries.front().points[0].thisCollider->gameObject()->name, "Foot");
}

TEST_F(ContactReportsTest, TriggerReportsEnterAndExitToBothSides) {
    // The zone spans y = 2.5 to 3.5, and the ball of radius 0.2 starts clear above it and has to
    // fall right through to give both reports.
    GameObject* zone = StaticBox("Zone", {0.0f, 3.0f, 0.0f}, {2.0f, 1.0f, 2.0f});
    zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
    auto* zoneLog = zone->AddComponent<ReportRecorder>();
    GameObject* ball = DynamicSphere("Ball", {0.0f, 6.0f, 0.0f}, 0.2f);
    auto* ballLog = ball->AddComponent<ReportRecorder>();
    Step(80);
    EXPECT_EQ(zoneLog->Sequence(), "TriggerEnter TriggerExit");
    EXPECT_EQ(zoneLog->Count("TriggerEnter"), 1);
    EXPECT_EQ(zoneLog->entries.front().other, "Ball");
    EXPECT_EQ(ballLog->Sequence(), "TriggerEnter TriggerExit");
    EXPECT_EQ(ballLog->entries.front().other, "Zone");
    EXPECT_LT(ball->transform()->position().y, 2.0f) << "a trigger never stops a body";
}

TEST_F(ContactReportsTest, ColliderSwitchedToTriggerInFlightStopsPushing) {
    Ground();
    GameObject* ball = DynamicSphere("Ball", {0.0f, 2.0f, 0.0f});
    Step(60);
    // Makes sure the ball is really resting on the ground before the switch, so that sinking
    // afterwards can only come from the trigger flag.
    EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.05f);
    ball->GetComponent<SphereCollider>()->SetIsTrigger(true);
    // Added after the landing, so the count of Enter below covers only the time as a trigger.
    auto* log = ball->AddComponent<ReportRecorder>();
    Step(20);
    EXPECT_LT(ball->transform()->position().y, 0.0f);
    EXPECT_EQ(log->Count("Enter"), 0);
}

TEST_F(ContactReportsTest, DisablingAColliderEndsItsContactWithAnExit) {
    Ground();
    // The ball starts 0.1 above its resting height, which lets it land and settle within the 20
    // steps.
    GameObject* ball = DynamicSphere("Ball", {0.0f, 0.6f, 0.0f});
    auto* log = ball->AddComponent<ReportRecorder>();
    Step(20);
    ASSERT_EQ(log->Sequence(), "Enter Stay");
    ball->GetComponent<SphereCollider>()->SetEnabled(false);
    // A single step has to be enough to deliver the Exit.
    Step(1);
    EXPECT_EQ(log->Sequence(), "Enter Stay Exit");
    Step(10);
    EXPECT_LT(ball->transform()->position().y, 0.3f) << "without its collider the body falls through";
}

TEST_F(ContactReportsTest, KinematicAndStaticColliderReportNothing) {
    Ground();
    // The platform's underside lies at y = 0, right on the ground, so the two do touch and the
    // empty log is not due to a gap.
    GameObject* platform = StaticBox("Platform", {0.0f, 0.5f, 0.0f}, glm::vec3(1.0f));
    platform->AddComponent<RigidBody>()->SetIsKinematic(true);
    auto* log = platform->AddComponent<ReportRecorder>();
    Step(10);
    EXPECT_TRUE(log->entries.empty());
}

}  // namespace
}  // namespace PhysicsTesting
