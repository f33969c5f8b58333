/*
 * Checks the scene queries: rays, sphere casts, overlaps and closest points, with their layer and
 * trigger filters. Most tests place static boxes along the x axis, so the expected distances
 * follow from the box faces. Many query right after building the scene, without a step, so new
 * colliders have to be visible to queries at once. Two tests step first, to cover bodies that have
 * moved. The batched raycast is compared with single raycasts, which serve as its reference.
 */
#include <array>
#include <vector>

#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace PhysicsTesting {
namespace {

class QueriesTest : public PhysicsFixture {
protected:
    /// Unit boxes at x = 2, 4, 6, 8, 10 named "Box2" ... "Box10".
    void Row() {
        // Each box reaches 0.5 to either side, so the faces towards the origin are at 1.5, 3.5,
        // 5.5, 7.5 and 9.5, with gaps one unit wide between the boxes.
        for (int x = 2; x <= 10; x += 2) StaticBox("Box" + std::to_string(x), {static_cast<float>(x), 0.0f, 0.0f}, glm::vec3(1.0f));
    }
};

TEST_F(QueriesTest, SphereCastAlongARowReportsEveryBoxWithItsDistance) {
    Row();
    std::array<RaycastHit, 16> hits;
    int count = physics.SphereCastNonAlloc({0.0f, 0.0f, 0.0f}, 0.1f, {1.0f, 0.0f, 0.0f}, hits, 20.0f);
    // Stops the test on a wrong count, as entries past the count hold no hit and their collider
    // must not be followed.
    ASSERT_EQ(count, 5);
    for (int i = 0; i < count; ++i) {
        float x = 2.0f + 2.0f * static_cast<float>(i);
        EXPECT_EQ(hits[static_cast<std::size_t>(i)].collider->gameObject()->name, "Box" + std::to_string(static_cast<int>(x)));
        // Distance is how far the sphere's centre travels, while the point lies on the box. For
        // Box2 the centre stops at 2 - 0.5 - 0.1 = 1.4 and the touching point is at 1.5.
        EXPECT_NEAR(hits[static_cast<std::size_t>(i)].distance, x - 0.5f - 0.1f, 1e-3f) << "box at " << x;
        EXPECT_NEAR(hits[static_cast<std::size_t>(i)].normal.x, -1.0f, 1e-3f);
        EXPECT_NEAR(hits[static_cast<std::size_t>(i)].point.x, x - 0.5f, 1e-3f);
    }
}

TEST_F(QueriesTest, NonAllocQueriesWriteAtMostTheBufferKeepingTheNearest) {
    Row();
    // Room for two hits where five boxes lie in the way. The returned count is what was written,
    // not what was met.
    std::array<RaycastHit, 2> hits;
    EXPECT_EQ(physics.SphereCastNonAlloc({0.0f, 0.0f, 0.0f}, 0.1f, {1.0f, 0.0f, 0.0f}, hits, 20.0f), 2);
    EXPECT_EQ(hits[0].collider->gameObject()->name, "Box2");
    EXPECT_EQ(hits[1].collider->gameObject()->name, "Box4");
    EXPECT_EQ(physics.RaycastNonAlloc(Ray{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, hits, 20.0f), 2);
    EXPECT_EQ(hits[1].collider->gameObject()->name, "Box4");
    EXPECT_EQ(physics.RaycastAll(Ray{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, 20.0f).size(), 5u);
    // The third box has its near face at 5.5, beyond the 5.0 allowed, so only the faces at 1.5 and
    // 3.5 are reached.
    EXPECT_EQ(physics.RaycastAll(Ray{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, 5.0f).size(), 2u) << "max distance";
}

TEST_F(QueriesTest, SphereCastReportsStartOverlapsOnlyInItsManyHitForms) {
    Row();
    RaycastHit hit;
    // The start lies at the centre of Box2. The single-hit form passes over that box, while the
    // form that returns all hits lists it first at distance 0, so callers that switch between them
    // must expect one more hit.
    ASSERT_TRUE(physics.SphereCast({2.0f, 0.0f, 0.0f}, 0.1f, {1.0f, 0.0f, 0.0f}, hit, 20.0f));
    EXPECT_EQ(hit.collider->gameObject()->name, "Box4") << "the box around the start is skipped";
    auto all = physics.SphereCastAll({2.0f, 0.0f, 0.0f}, 0.1f, {1.0f, 0.0f, 0.0f}, 20.0f);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].collider->gameObject()->name, "Box2");
    EXPECT_FLOAT_EQ(all[0].distance, 0.0f);
}

TEST_F(QueriesTest, LayerMaskAndTriggerPolicyFilterHits) {
    GameObject* near = StaticBox("Near", {2.0f, 0.0f, 0.0f}, glm::vec3(1.0f));
    near->SetLayer(7);
    GameObject* trigger = StaticBox("Trigger", {4.0f, 0.0f, 0.0f}, glm::vec3(1.0f));
    trigger->GetComponent<BoxCollider>()->SetIsTrigger(true);
    StaticBox("Far", {6.0f, 0.0f, 0.0f}, glm::vec3(1.0f));
    Ray ray{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    struct Case { LayerMask mask; QueryTriggerInteraction triggers; const char* first; };
    // Shutting out layer 7 drops Near, and the ray then stops at Trigger, which shows that the
    // global setting lets queries hit triggers here. Ignoring triggers as well leaves Far. The
    // last case keeps layer 7 alone.
    for (Case c : {Case{kAllLayers, QueryTriggerInteraction::UseGlobal, "Near"}, {~LayerMask::Of(7), QueryTriggerInteraction::UseGlobal, "Trigger"},
                   {~LayerMask::Of(7), QueryTriggerInteraction::Ignore, "Far"}, {LayerMask::Of(7), QueryTriggerInteraction::Collide, "Near"}}) {
        RaycastHit hit;
        ASSERT_TRUE(physics.Raycast(ray, hit, 20.0f, c.mask, c.triggers)) << c.first;
        EXPECT_EQ(hit.collider->gameObject()->name, c.first);
    }
}

TEST_F(QueriesTest, QueriesAfterAStepSeeBodiesWhereItLeftThemWhateverLayerWasAskedFirst) {
    Ground();
    // A box at rest is struck within the step: its bounds from before the step (where it rested)
    // no longer reach where it ends.
    GameObject* struck = DynamicBox("Struck", {0.0f, 5.0f, 0.0f}, glm::vec3(0.2f));
    // The boxes are 0.2 wide and 0.19 apart, so they already overlap by 0.01 and the push happens
    // within the single step below.
    GameObject* striker = DynamicBox("Striker", {-0.19f, 5.0f, 0.0f}, glm::vec3(0.2f));
    struck->SetLayer(8);
    striker->SetLayer(9);
    // Without gravity the struck box isn't pulled down from y = 5 during the step.
    for (GameObject* o : {struck, striker}) o->GetComponent<RigidBody>()->SetUseGravity(false);
    striker->GetComponent<RigidBody>()->SetVelocity({50.0f, 0.0f, 0.0f});
    Step();
    const glm::vec3 at = struck->transform()->position();
    // Makes sure the scene does its job. Past 0.3 the box's near face is beyond 0.2, clear of the
    // 0.1 its old bounds reached, so a query that used those bounds would miss it.
    ASSERT_GT(at.x, 0.3f);
    RaycastHit hit;
    Ray down{{at.x, 20.0f, 0.0f}, {0.0f, -1.0f, 0.0f}};
    // The ground is asked first on purpose: a query that leaves out layer 8 must not keep the next
    // one from seeing where the struck box now is.
    ASSERT_TRUE(physics.Raycast(down, hit, 40.0f, LayerMask::Of(6)));
    EXPECT_EQ(hit.collider->gameObject()->name, "Ground") << "a ground-only query sees past it";
    ASSERT_TRUE(physics.Raycast(down, hit, 40.0f, LayerMask::Of(8))) << "the next query on its layer finds it";
    EXPECT_EQ(hit.collider->gameObject()->name, "Struck");
    EXPECT_EQ(physics.OverlapSphere(at, 0.05f, LayerMask::Of(8)).size(), 1u);
}

TEST_F(QueriesTest, ClosestPointIsExactForPrimitives) {
    GameObject* box = StaticBox("Box", {0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f});
    box->transform()->SetRotation(Math::Euler(0.0f, 45.0f, 0.0f));
    GameObject* ball = Object("Ball", {10.0f, 0.0f, 0.0f});
    ball->AddComponent<SphereCollider>()->SetRadius(1.0f);
    GameObject* pill = Object("Pill", {20.0f, 0.0f, 0.0f});
    auto* capsule = pill->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.5f);
    capsule->SetHeight(3.0f);
    struct Case { Collider* collider; glm::vec3 query; glm::vec3 expected; };
    float d = std::sqrt(2.0f);
    // Turned by 45 degrees, the box of half size 1 points an edge along x, at a distance of
    // sqrt(2). A point inside the box is returned unchanged. The capsule's height of 3 includes
    // its round ends, so its top is at 1.5, and the query at y = 0.5 meets the straight side at 20
    // + 0.5.
    for (Case c : {Case{box->GetComponent<BoxCollider>(), {5.0f, 0.0f, 0.0f}, {d, 0.0f, 0.0f}},
                   {box->GetComponent<BoxCollider>(), {0.2f, 0.3f, 0.0f}, {0.2f, 0.3f, 0.0f}},
                   {ball->GetComponent<SphereCollider>(), {10.0f, 5.0f, 0.0f}, {10.0f, 1.0f, 0.0f}},
                   {capsule, {20.0f, 10.0f, 0.0f}, {20.0f, 1.5f, 0.0f}},
                   {capsule, {22.0f, 0.5f, 0.0f}, {20.5f, 0.5f, 0.0f}}}) {
        glm::vec3 p = c.collider->ClosestPoint(c.query);
        EXPECT_NEAR(glm::length(p - c.expected), 0.0f, 1e-4f) << c.collider->gameObject()->name << " " << c.query.x;
    }
}

TEST_F(QueriesTest, ColliderRaycastTestsThatColliderAlone) {
    GameObject* front = StaticBox("Front", {2.0f, 0.0f, 0.0f}, glm::vec3(1.0f));
    GameObject* back = StaticBox("Back", {5.0f, 0.0f, 0.0f}, glm::vec3(1.0f));
    // A disabled collider still answers its own Raycast. Front stands in the way and is ignored,
    // giving 5 - 0.5 = 4.5.
    back->GetComponent<BoxCollider>()->SetEnabled(false);
    RaycastHit hit;
    ASSERT_TRUE(back->GetComponent<BoxCollider>()->Raycast(Ray{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, hit, 10.0f));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_EQ(hit.collider->gameObject(), back);
    // The near face is at 1.5, out of reach for a length of 1.
    EXPECT_FALSE(front->GetComponent<BoxCollider>()->Raycast(Ray{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, hit, 1.0f));
}

TEST_F(QueriesTest, OverlapBoxFindsTouchingCollidersOnly) {
    StaticBox("Inside", {0.0f, 0.0f, 0.0f}, glm::vec3(0.5f));
    StaticBox("Edge", {1.2f, 0.0f, 0.0f}, glm::vec3(1.0f));
    StaticBox("Outside", {3.0f, 0.0f, 0.0f}, glm::vec3(1.0f));
    DynamicSphere("Ball", {0.0f, 1.3f, 0.0f}, 0.5f)->GetComponent<RigidBody>()->SetUseGravity(false);
    std::vector<std::string> names;
    // The second argument is half the size, so the box spans -1 to 1. Edge begins at 0.7 and
    // Ball's lowest point is at 0.8, both inside, while Outside begins at 2.5. The names are
    // compared in order, so a change in the order of results fails here too.
    for (Collider* c : physics.OverlapBox({0.0f, 0.0f, 0.0f}, glm::vec3(1.0f))) names.push_back(c->gameObject()->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Inside", "Edge", "Ball"}));
}

TEST_F(QueriesTest, FreeFunctionsUseTheCurrentWorld) {
    Row();
    RaycastHit hit;
    // No world is passed, so the hit on Box2 shows that the fixture's own world is the current
    // one.
    EXPECT_TRUE(Physics::Raycast({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "Box2");
}

TEST_F(QueriesTest, RaycastEachAnswersEveryProbeAsItsOwnRaycast) {
    Row();
    Ground();
    DynamicSphere("Ball", {3.0f, 2.0f, 0.0f}, 0.4f)->SetLayer(7);
    DynamicBox("Crate", {5.0f, 0.5f, 1.5f});
    Step(3);   // the moving ones in the broadphase's tree of moving objects, the rest resting
    const struct {
        glm::vec3 origin, direction;
        float maxDistance;
    } rays[] = {
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 20.0f},   // along the row
        {{3.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 10.0f},  // down on the ball
        {{5.0f, 3.0f, 1.5f}, {0.0f, -2.0f, 0.0f}, 2.0f},   // short of the crate
        {{5.0f, 3.0f, 1.5f}, {0.0f, -2.0f, 0.0f}, 9.0f},   // onto it
        {{4.0f, 3.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 1.4f},   // ends above the box below
        {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 5.0f},    // no direction: hits nothing
        {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.0f},    // no reach
        {{20.0f, 1.0f, 9.0f}, {0.0f, -1.0f, 0.0f}, 5.0f},  // the ground alone
        {{0.0f, 0.3f, 0.0f}, {1.0f, 0.0f, 0.0f}, 20.0f},   // a ninth ray: a second walk
    };
    // The second mask drops the ball's layer, so the same rays must give other answers and a batch
    // that ignored its mask would be caught.
    for (const LayerMask mask : {LayerMask(kAllLayers), ~LayerMask::Of(7)}) {
        std::vector<PhysicsWorld::RayProbe> probes;
        for (const auto& r : rays) {
            PhysicsWorld::RayProbe probe;
            probe.ray = {r.origin, r.direction};
            probe.maxDistance = r.maxDistance;
            probe.found = true;   // must be cleared for a probe that hits nothing
            probes.push_back(probe);
        }
        physics.RaycastEach(probes, mask);
        for (std::size_t i = 0; i < probes.size(); ++i) {
            RaycastHit alone;
            const bool found = physics.Raycast(Ray{rays[i].origin, rays[i].direction}, alone, rays[i].maxDistance, mask);
            // Both must agree on whether there is a hit before the details are compared, as a miss
            // has no collider or point to check.
            ASSERT_EQ(probes[i].found, found) << "ray " << i;
            if (!found) continue;
            EXPECT_EQ(probes[i].hit.collider, alone.collider) << "ray " << i;
            // Compared for equality and not within a tolerance: the batch has to give the very
            // same numbers as the single ray.
            EXPECT_EQ(probes[i].hit.distance, alone.distance) << "ray " << i;
            EXPECT_EQ(probes[i].hit.point, alone.point) << "ray " << i;
            EXPECT_EQ(probes[i].hit.normal, alone.normal) << "ray " << i;
        }
        // Ray 1 goes down onto the ball. Without layer 7 it carries on through the gap between
        // Box2 and Box4 to the ground, so it still hits but under another name. These fixed
        // expectations also guard against both kinds of raycast being wrong in the same way.
        EXPECT_EQ(probes[1].found && probes[1].hit.collider->gameObject()->name == "Ball", mask == kAllLayers);
        EXPECT_FALSE(probes[5].found);
        EXPECT_TRUE(probes[8].found);
    }
}

}  // namespace
}  // namespace PhysicsTesting
