// What the physics world tracks instead of looking at everything each step: layer changes, the
// depth order of bodies after re-parenting, the colliders that follow a body, and the lists of
// colliders with their own collision object.

#include "PhysicsFixture.h"

#include "engine/physics/BodyList.h"
#include "engine/physics/ColliderList.h"

namespace {

using namespace PhysicsTesting;

using ChangeTrackingTest = PhysicsFixture;

TEST_F(ChangeTrackingTest, ALayerChangeReachesTheNextStepUnlessItWasUndone) {
    struct Case {
        const char* name;
        std::vector<int> groundLayers;  ///< set in turn, after the world has stepped
        bool fallsThrough;
    };
    const Case cases[] = {
        {"moved to a layer the ball ignores", {21}, true},
        {"moved there and back", {21, 6}, false},
        {"set to the layer it has", {6}, false},
        {"moved through another layer to the ignored one", {22, 21}, true},
    };
    for (const Case& c : cases) {
        World w;
        PhysicsWorld& p = PhysicsWorld::Of(w);
        p.Configure(physics.settings());
        p.IgnoreLayerCollision(21, 20);
        GameObject* ground = w.CreateObject("Ground");
        ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});
        ground->AddComponent<BoxCollider>()->SetSize({40.0f, 1.0f, 40.0f});
        ground->SetLayer(6);
        for (int i = 0; i < 5; ++i) w.Frame(w.clock.fixedDeltaTime);
        GameObject* ball = w.CreateObject("Ball");
        ball->SetLayer(20);
        ball->transform()->SetPosition({0.0f, 1.0f, 0.0f});
        ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
        ball->AddComponent<RigidBody>();
        for (int layer : c.groundLayers) ground->SetLayer(layer);
        for (int i = 0; i < 60; ++i) w.Frame(w.clock.fixedDeltaTime);
        const float y = ball->transform()->position().y;
        if (c.fallsThrough) EXPECT_LT(y, -1.0f) << c.name;
        else EXPECT_NEAR(y, 0.5f, 0.05f) << c.name;
    }
}

TEST_F(ChangeTrackingTest, ABodyReParentedUnderAFallingBodyFallsAsOneLeftAtTheRoot) {
    // The child is registered first, so it stays ahead of its new parent unless the re-parenting
    // puts it back in depth order; written back before its parent, it would be pulled back by
    // the parent's own move every step.
    GameObject* child = DynamicSphere("Child", {0.0f, 50.0f, 0.0f}, 0.25f);
    GameObject* parent = DynamicSphere("Parent", {5.0f, 50.0f, 0.0f}, 0.25f);
    GameObject* alone = DynamicSphere("Alone", {10.0f, 50.0f, 0.0f}, 0.25f);
    Step();
    child->transform()->SetParent(parent->transform(), true);
    DynamicSphere("Newcomer", {15.0f, 50.0f, 0.0f}, 0.25f);  // a registration sorts the bodies
    Step(30);
    EXPECT_NEAR(child->transform()->position().y, alone->transform()->position().y, 1e-3f);
    EXPECT_NEAR(parent->transform()->position().y, alone->transform()->position().y, 1e-3f);
}

TEST_F(ChangeTrackingTest, CollidersOfARemovedBodyStayInTheWorldOnTheirOwn) {
    Ground();
    struct Case {
        const char* name;
        bool trigger;
    };
    for (const Case& c : {Case{"its solid part", false}, Case{"a trigger riding on it", true}}) {
        GameObject* carrier = Object(std::string("Carrier ") + c.name, {0.0f, 3.0f, 0.0f});
        auto* body = carrier->AddComponent<RigidBody>();
        body->SetIsKinematic(true);
        GameObject* held = Object("Held", {0.0f, 0.0f, 0.0f}, carrier->transform());
        held->AddComponent<BoxCollider>()->SetSize({4.0f, 0.2f, 4.0f});
        held->GetComponent<BoxCollider>()->SetIsTrigger(c.trigger);
        auto* recorder = held->AddComponent<ReportRecorder>();
        Step();
        DestroyImmediate(body);
        Step();
        GameObject* ball = DynamicSphere("Ball", {0.0f, 4.0f, 0.0f}, 0.25f);
        Step(60);
        ASSERT_FALSE(recorder->entries.empty()) << c.name;
        EXPECT_EQ(recorder->entries.front().what, c.trigger ? "TriggerEnter" : "Enter") << c.name;
        if (c.trigger) EXPECT_LT(ball->transform()->position().y, 1.0f) << c.name;
        else EXPECT_NEAR(ball->transform()->position().y, 3.35f, 0.05f) << c.name;
        DestroyImmediate(ball);
        DestroyImmediate(carrier);
    }
}

TEST_F(ChangeTrackingTest, AStaticColliderMovedAfterQuietStepsIsFoundWhereItWent) {
    // Steps in which no static collider moves skip the static colliders altogether; the first
    // move after them must still reach Bullet, however the collider's transform came to move.
    struct Case {
        const char* name;
        bool byParent;
        bool secondColliderLeft;  ///< another collider of the object left the world first
        bool switchedOffAndOn;
    };
    const Case cases[] = {
        {"moved itself", false, false, false},
        {"moved by its parent", true, false, false},
        {"moved after another collider of its object left", false, true, false},
        {"moved after being switched off and on", false, false, true},
    };
    DynamicSphere("Falling", {30.0f, 50.0f, 0.0f});  // keeps something moving every step
    for (const Case& c : cases) {
        GameObject* holder = Object(std::string("Holder ") + c.name, {0.0f, 0.0f, 0.0f});
        GameObject* box = Object(std::string("Box ") + c.name, {0.0f, 0.0f, 0.0f}, holder->transform());
        auto* collider = box->AddComponent<BoxCollider>();
        BoxCollider* second = c.secondColliderLeft ? box->AddComponent<BoxCollider>() : nullptr;
        Step(3);
        if (second) DestroyImmediate(second);
        if (c.switchedOffAndOn) {
            collider->SetEnabled(false);
            Step();
            collider->SetEnabled(true);
        }
        Step(3);
        (c.byParent ? holder : box)->transform()->SetPosition({10.0f, 0.0f, 0.0f});
        for (const char* when : {"before the step", "after the step"}) {
            RaycastHit hit;
            EXPECT_TRUE(physics.Raycast(glm::vec3(10.0f, 5.0f, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f), hit) &&
                        hit.collider == collider)
                << c.name << ", " << when;
            EXPECT_FALSE(physics.Raycast(glm::vec3(0.0f, 5.0f, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f), hit))
                << c.name << ", " << when;
            Step();
        }
        DestroyImmediate(holder);
    }
}

TEST_F(ChangeTrackingTest, ColliderListsKeepTheirOrderThroughRemovals) {
    // Not stepped: none of these is in the physics world's own lists yet.
    std::vector<Collider*> made;
    for (int i = 0; i < 8; ++i)
        made.push_back(Object("C" + std::to_string(i), {0.0f, 0.0f, 0.0f})->AddComponent<BoxCollider>());
    ColliderList list(ColliderList::kOwned), other(ColliderList::kRiders);
    for (Collider* c : made) list.Add(c);
    other.Add(made[3]);
    auto names = [](const ColliderList& l) {
        std::string out;
        for (const Collider* c : l.entries())
            if (c) out += c->gameObject()->name + " ";
        return out;
    };
    list.Add(made[0]);  // already in: stays where it is
    list.Remove(made[1]);
    list.Remove(made[1]);  // twice is harmless
    list.Remove(made[3]);
    list.Remove(made[5]);
    EXPECT_EQ(names(list), "C0 C2 C4 C6 C7 ");
    EXPECT_EQ(list.size(), 5u);
    EXPECT_EQ(names(other), "C3 ") << "a list of another kind keeps its own index";
    list.Remove(made[6]);  // half are holes now: closed up, order kept
    EXPECT_EQ(list.entries().size(), 4u);
    list.Add(made[1]);
    list.Remove(made[2]);
    EXPECT_EQ(names(list), "C0 C4 C7 C1 ");
    EXPECT_TRUE(list.Contains(made[7]));
    EXPECT_FALSE(list.Contains(made[6]));
}

TEST_F(ChangeTrackingTest, BodiesStayInStableDepthOrderThroughAddsRemovalsAndReParenting) {
    // Not stepped: the physics world's own list is not sorted meanwhile.
    auto body = [&](const std::string& name, GameObject* parent) {
        return Object(name, {0.0f, 0.0f, 0.0f}, parent ? parent->transform() : nullptr)->AddComponent<RigidBody>();
    };
    auto names = [](const BodyList& l) {
        std::string out;
        for (const RigidBody* b : l) out += b->gameObject()->name + " ";
        return out;
    };
    RigidBody* a = body("A", nullptr);
    RigidBody* b = body("B", a->gameObject());
    RigidBody* c = body("C", b->gameObject());
    BodyList list;
    for (RigidBody* added : {c, b, a}) list.Add(added);
    list.Sort(false);
    EXPECT_EQ(names(list), "A B C ");
    RigidBody* e = body("E", a->gameObject());
    list.Add(body("D", nullptr));
    list.Add(e);
    list.Sort(false);
    EXPECT_EQ(names(list), "A D B E C ") << "newcomers merge in behind the bodies of their depth";
    list.Remove(b);
    list.Add(body("F", e->gameObject()));
    list.Add(body("G", nullptr));
    list.Sort(false);
    EXPECT_EQ(names(list), "A D G E C F ") << "a removal keeps the rest in order";
    c->transform()->SetParent(nullptr, true);
    list.Sort(true);
    EXPECT_EQ(names(list), "A D G C E F ") << "a re-parented body moves to its new depth";
    EXPECT_EQ(list.size(), 6u);
}

}  // namespace
