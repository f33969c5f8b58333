// Contact pairs keep what delivery needs from one step to the next (each side's objects, body and
// listening hooks): what changes mid-contact must still reach the reports as it did when every
// report looked it all up again.

#include "PhysicsFixture.h"

namespace {

using namespace PhysicsTesting;

using ReportListenersTest = PhysicsFixture;

/// Notes the object and body each report names, and can destroy the other side on a Stay.
class SideRecorder final : public Component {
public:
    std::vector<std::string> reports;  ///< "Stay Ball/Body" (the reported object, then the body or "-")
    bool destroyOtherOnStay = false;

    void OnCollisionEnter(const Collision& c) override { Record("Enter", c); }
    void OnCollisionStay(const Collision& c) override {
        Record("Stay", c);
        if (destroyOtherOnStay) world()->DestroyImmediate(c.gameObject);
    }
    void OnCollisionExit(const Collision& c) override { Record("Exit", c); }

private:
    void Record(const char* what, const Collision& c) {
        reports.push_back(std::string(what) + " " + c.gameObject->name + "/" +
                          (c.rigidbody ? c.rigidbody->gameObject()->name : "-"));
    }
};

TEST_F(ReportListenersTest, AListenerAddedMidContactHearsTheNextStay) {
    struct Case {
        const char* name;
        bool onBodyObject;  ///< the listener goes on the body's object, not on the collider's
    };
    for (const Case& c : {Case{"on the collider's object", false}, Case{"on the body's object", true}}) {
        SCOPED_TRACE(c.name);
        GameObject* ground = Ground();
        ground->AddComponent<SideRecorder>();
        GameObject* body = Object("Body", {0.0f, 0.5f, 0.0f});
        body->AddComponent<RigidBody>();
        GameObject* ball = Object("Ball", {0.0f, 0.0f, 0.0f}, body->transform());
        ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
        Step(10);
        auto* late = (c.onBodyObject ? body : ball)->AddComponent<SideRecorder>();
        Step(1);
        ASSERT_EQ(late->reports.size(), 1u);
        EXPECT_EQ(late->reports[0], "Stay Ground/-");
        world.DestroyImmediate(ground);
        world.DestroyImmediate(body);
    }
}

/// On its tenth Stay, adds a recorder to its own object.
class Recruiter final : public Component {
public:
    SideRecorder* recruit = nullptr;
    int stays = 0;
    void OnCollisionStay(const Collision&) override {
        if (++stays == 10) recruit = gameObject()->AddComponent<SideRecorder>();
    }
};

TEST_F(ReportListenersTest, AListenerAddedByAReportHearsThatReportToo) {
    Ground();
    GameObject* ball = DynamicSphere("Ball", {0.0f, 0.5f, 0.0f});
    auto* recruiter = ball->AddComponent<Recruiter>();  // the ball's lone Stay listener after its first Stays
    Step(20);
    ASSERT_NE(recruiter->recruit, nullptr);
    int heard = recruiter->stays - 9;  // the Stay that added it, and each one since
    ASSERT_EQ(recruiter->recruit->reports.size(), static_cast<std::size_t>(heard))
        << "the walk over the components reaches one added on the way";
    EXPECT_EQ(recruiter->recruit->reports[0], "Stay Ground/-");
}

TEST_F(ReportListenersTest, ADisabledListenerHearsNothingAndHearsAgainOnceEnabled) {
    GameObject* ground = Ground();
    GameObject* ball = DynamicSphere("Ball", {0.0f, 0.5f, 0.0f});
    auto* log = ball->AddComponent<SideRecorder>();
    ground->AddComponent<SideRecorder>();
    Step(10);
    std::size_t heard = log->reports.size();
    ASSERT_GT(heard, 0u);
    log->SetEnabled(false);
    Step(3);
    EXPECT_EQ(log->reports.size(), heard);
    log->SetEnabled(true);
    Step(1);
    ASSERT_EQ(log->reports.size(), heard + 1);
    EXPECT_EQ(log->reports.back(), "Stay Ground/-");
}

TEST_F(ReportListenersTest, AColliderTakenByANearerBodyIsReportedWithIt) {
    GameObject* ground = Ground();
    auto* groundLog = ground->AddComponent<SideRecorder>();
    GameObject* body = Object("Body", {0.0f, 0.5f, 0.0f});
    body->AddComponent<RigidBody>();
    GameObject* ball = Object("Ball", {0.0f, 0.0f, 0.0f}, body->transform());
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    Step(10);
    ASSERT_FALSE(groundLog->reports.empty());
    EXPECT_EQ(groundLog->reports.back(), "Stay Body/Body");
    ball->AddComponent<RigidBody>();
    Step(2);
    EXPECT_EQ(groundLog->reports.back(), "Stay Ball/Ball");
}

TEST_F(ReportListenersTest, ACollidersDestroyedMidContactEndItsReports) {
    struct Case {
        const char* name;
        bool fromAReport;  ///< the ground's own Stay report destroys the ball, before the ball hears it
    };
    for (const Case& c : {Case{"between steps", false}, Case{"from the other side's report", true}}) {
        SCOPED_TRACE(c.name);
        GameObject* ground = Ground();
        auto* groundLog = ground->AddComponent<SideRecorder>();
        GameObject* ball = DynamicSphere("Ball", {0.0f, 0.5f, 0.0f});
        auto* ballLog = ball->AddComponent<SideRecorder>();
        Step(10);
        ASSERT_EQ(ballLog->reports.back(), "Stay Ground/-");
        int objects = world.ObjectCount();
        if (c.fromAReport) groundLog->destroyOtherOnStay = true;  // the ground was created first: it hears first
        else world.DestroyImmediate(ball);
        std::size_t groundHeard = groundLog->reports.size();
        Step(1);
        EXPECT_EQ(world.ObjectCount(), objects - 1);
        EXPECT_EQ(groundLog->reports.size(), groundHeard + (c.fromAReport ? 1 : 0));
        std::size_t after = groundLog->reports.size();
        Step(3);
        EXPECT_EQ(groundLog->reports.size(), after) << "a pair with a collider gone is never reported again";
        world.DestroyImmediate(ground);
    }
}

}  // namespace
