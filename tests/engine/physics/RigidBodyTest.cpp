/*
 * Drives rigid bodies through the engine's own components and compares velocities, poses and sleep
 * states with values worked out by hand. Most tests build objects through the shared fixture,
 * change a body, advance it with Step and then read the body or its transform. Three tests build a
 * World of their own, either to keep cases apart or to compare whole runs. Where a value is read
 * matters: some checks come straight after the call, before a step, and others only after one,
 * because the two moments follow different rules.
 */
#include "tests/engine/physics/PhysicsFixture.h"

namespace PhysicsTesting {
namespace {

class RigidBodyTest : public PhysicsFixture {};

TEST_F(RigidBodyTest, ContinuousDetectionStopsAFastSmallSphereAtAThinWall) {
    // Discrete detection checks overlaps at step ends only: at 30 m/s the sphere moves 0.6 m per
    // step, far more than wall plus sphere (0.17 m), so it passes straight through.
    struct Case { CollisionDetectionMode mode; bool passes; };
    // In discrete mode the step ends fall on multiples of 0.6 m, such as 4.8 and 5.4. The sphere
    // touches the wall only between 4.915 and 5.085 (0.025 half wall plus 0.06 radius), so no step
    // end sees an overlap. Changing the speed, the radius or the wall's place can land a step
    // inside that band and break the first case.
    for (Case c : {Case{CollisionDetectionMode::Discrete, true}, {CollisionDetectionMode::Continuous, false},
                   {CollisionDetectionMode::ContinuousDynamic, false}, {CollisionDetectionMode::ContinuousSpeculative, false}}) {
        // Each mode gets a fresh world, so a shot never meets the wall or the shot of an earlier
        // case.
        World local;
        PhysicsWorld& p = PhysicsWorld::Of(local);
        GameObject* wall = local.CreateObject("Wall");
        wall->transform()->SetPosition({5.0f, 0.0f, 0.0f});
        wall->AddComponent<BoxCollider>()->SetSize({0.05f, 4.0f, 4.0f});
        GameObject* shot = local.CreateObject("Shot");
        shot->AddComponent<SphereCollider>()->SetRadius(0.06f);
        auto* rb = shot->AddComponent<RigidBody>();
        rb->SetUseGravity(false);
        rb->SetCollisionDetectionMode(c.mode);
        rb->SetVelocity({30.0f, 0.0f, 0.0f});
        // Thirty frames of 0.02 s are 18 m of free flight, so a shot that passes ends far beyond x
        // = 5 and one that is stopped stays short of it.
        for (int i = 0; i < 30; ++i) local.Frame(0.02f);
        EXPECT_EQ(shot->transform()->position().x > 5.0f, c.passes) << EnumName(c.mode) << " x=" << shot->transform()->position().x;
        (void)p;
    }
}

TEST_F(RigidBodyTest, KinematicPlatformMovedByMovePositionCarriesABoxRestingOnIt) {
    GameObject* platform = StaticBox("Platform", {0.0f, 0.0f, 0.0f}, {6.0f, 0.5f, 6.0f});
    auto* mover = platform->AddComponent<RigidBody>();
    mover->SetIsKinematic(true);
    // The platform's top is at 0.25 and the crate's half height is 0.5, so it rests at 0.75. It
    // starts 0.01 above that and drops into contact.
    GameObject* box = DynamicBox("Crate", {0.0f, 0.76f, 0.0f});
    // Let the crate settle before its start is read, or the small drop would count against the
    // measured rise.
    Step(20);
    glm::vec3 start = box->transform()->position();
    for (int i = 1; i <= 50; ++i) {
        // The target is an absolute position, not an increment: step 50 asks for x = 1.0 and y =
        // 0.5. Each target needs its own step, which makes the platform move 0.02 m along x at a
        // time.
        mover->MovePosition({0.02f * static_cast<float>(i), 0.01f * static_cast<float>(i), 0.0f});
        Step();
    }
    EXPECT_NEAR(platform->transform()->position().x, 1.0f, 1e-4f);
    // The crate starts at rest and may slip until friction has brought it up to the platform's
    // speed, so it is allowed to lag by up to 0.15 m of the 1 m travelled.
    EXPECT_GT(box->transform()->position().x - start.x, 0.85f) << "friction carries the crate along";
    EXPECT_NEAR(box->transform()->position().y - start.y, 0.5f, 0.05f) << "the crate rides up with the platform";
}

TEST_F(RigidBodyTest, RotationLockedBodyDoesNotSpinWhenStruckOffCentre) {
    for (bool locked : {false, true}) {
        // Both boxes stay in the same world, so they are placed 10 m apart to keep one from
        // touching the other.
        GameObject* box = DynamicBox(locked ? "Locked" : "Free", {locked ? 5.0f : -5.0f, 5.0f, 0.0f});
        auto* rb = box->GetComponent<RigidBody>();
        rb->SetUseGravity(false);
        if (locked) rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
        // The offset (0.5, 0.5, 0) crossed with the impulse (0, 0, 5) gives an angular impulse of
        // (2.5, -2.5, 0), so a free box must spin. The linear part does not depend on the offset,
        // which is why both boxes are expected to reach 5 along z.
        rb->AddForceAtPosition({0.0f, 0.0f, 5.0f}, box->transform()->position() + glm::vec3(0.5f, 0.5f, 0.0f),
                               ForceMode::Impulse);
        Step(10);
        EXPECT_EQ(glm::length(rb->angularVelocity()) > 0.5f, !locked) << (locked ? "locked" : "free");
        EXPECT_NEAR(rb->velocity().z, 5.0f, 1e-3f) << "the push still moves it";
        if (locked) {
            EXPECT_LT(Math::Angle(box->transform()->rotation(), Math::kIdentity), 1e-3f);
        }
    }
}

TEST_F(RigidBodyTest, MaxAngularVelocityCapsSpin) {
    GameObject* box = DynamicBox("Spinner", {0.0f, 5.0f, 0.0f});
    auto* rb = box->GetComponent<RigidBody>();
    rb->SetUseGravity(false);
    EXPECT_FLOAT_EQ(rb->maxAngularVelocity(), 7.0f);
    rb->SetMaxAngularVelocity(3.0f);
    rb->AddTorque({0.0f, 100.0f, 0.0f}, ForceMode::VelocityChange);
    EXPECT_NEAR(rb->angularVelocity().y, 100.0f, 1e-2f) << "a velocity change reads back at once";
    // The cap is applied by the step, not by the call that adds the torque: 100 is readable until
    // here, then the spin drops to 3. The lower bound of 2.9 below shows that the spin is cut to
    // the limit and not removed.
    Step();
    EXPECT_LE(glm::length(rb->angularVelocity()), 3.0f + 1e-4f);
    EXPECT_GT(glm::length(rb->angularVelocity()), 2.9f);
}

TEST_F(RigidBodyTest, ForceModesTakeEffectAsDocumented) {
    // `immediate` is the x velocity read before any step and `afterStep` the one read after it.
    // Force and Acceleration wait for the step, while Impulse and VelocityChange show at once.
    // Only Force and Impulse divide by the mass: with mass 2 they give 10 / 2 * 0.02 = 0.1 and 10
    // / 2 = 5, against 0.2 and 10 for the other two.
    struct Case { ForceMode mode; float mass; float immediate; float afterStep; };
    // A push of 10 along x on a body at rest, over one step of 0.02 s.
    for (Case c : {Case{ForceMode::Force, 2.0f, 0.0f, 10.0f / 2.0f * 0.02f}, {ForceMode::Acceleration, 2.0f, 0.0f, 10.0f * 0.02f},
                   {ForceMode::Impulse, 2.0f, 5.0f, 5.0f}, {ForceMode::VelocityChange, 2.0f, 10.0f, 10.0f}}) {
        GameObject* box = DynamicBox("Box", {0.0f, 50.0f, 0.0f});
        auto* rb = box->GetComponent<RigidBody>();
        rb->SetUseGravity(false);
        rb->SetMass(c.mass);
        rb->AddForce({10.0f, 0.0f, 0.0f}, c.mode);
        EXPECT_NEAR(rb->velocity().x, c.immediate, 1e-4f) << EnumName(c.mode);
        Step();
        EXPECT_NEAR(rb->velocity().x, c.afterStep, 1e-4f) << EnumName(c.mode);
        // A force that was not cleared would add its share again here, taking the Force case from
        // 0.1 to 0.2.
        Step();
        EXPECT_NEAR(rb->velocity().x, c.afterStep, 1e-4f) << EnumName(c.mode) << ": forces last one step";
        // The next case creates its box at the same spot, so this one has to be gone first.
        DestroyImmediate(box);
    }
}

TEST_F(RigidBodyTest, AngularAccelerationIgnoresInertia) {
    for (glm::vec3 size : {glm::vec3(1.0f), glm::vec3(4.0f, 0.5f, 2.0f)}) {
        GameObject* box = DynamicBox("Box", {0.0f, 20.0f, 0.0f}, size);
        auto* rb = box->GetComponent<RigidBody>();
        rb->SetUseGravity(false);
        rb->SetAngularDrag(0.0f);
        // An acceleration of 50 over 0.02 s gives 1 rad/s whatever the shape. A torque scaled by
        // inertia would give the cube and the flat box different spins.
        rb->AddTorque({0.0f, 0.0f, 50.0f}, ForceMode::Acceleration);
        Step();
        EXPECT_NEAR(rb->angularVelocity().z, 1.0f, 1e-3f);
        DestroyImmediate(box);
    }
}

TEST_F(RigidBodyTest, PointVelocityAndCentreOfMass) {
    GameObject* body = Object("Body", {0.0f, 10.0f, 0.0f});
    GameObject* a = Object("A", {-1.0f, 0.0f, 0.0f}, body->transform());
    a->AddComponent<SphereCollider>()->SetRadius(0.5f);
    GameObject* b = Object("B", {2.0f, 0.0f, 0.0f}, body->transform());
    b->AddComponent<SphereCollider>()->SetRadius(0.5f);
    auto* rb = body->AddComponent<RigidBody>();
    rb->SetUseGravity(false);
    // Two equal spheres at x = -1 and x = 2 balance at (-1 + 2) / 2 = 0.5, away from the object's
    // own origin at 0.
    EXPECT_NEAR(rb->worldCenterOfMass().x, 0.5f, 1e-4f);
    EXPECT_NEAR(rb->worldCenterOfMass().y, 10.0f, 1e-4f);
    rb->SetAngularVelocity({0.0f, 0.0f, 2.0f});
    // The point velocity is the spin crossed with the offset from the centre of mass: (0, 0, 2) x
    // (1, 0, 0) = (0, 2, 0). The body has no linear velocity to add.
    glm::vec3 v = rb->GetPointVelocity(rb->worldCenterOfMass() + glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(v.y, 2.0f, 1e-4f);
    EXPECT_NEAR(v.x, 0.0f, 1e-4f);
}

TEST_F(RigidBodyTest, MovedTransformTeleportsTheBodyAndQueriesSeeItBeforeTheStep) {
    GameObject* box = DynamicBox("Box", {0.0f, 5.0f, 0.0f});
    box->GetComponent<RigidBody>()->SetUseGravity(false);
    Step();
    box->transform()->SetPosition({10.0f, 5.0f, 0.0f});
    RaycastHit hit;
    // No step has run since the transform moved, so the query itself has to bring the body to its
    // new place. The second ray checks that nothing was left at the old one.
    EXPECT_TRUE(physics.Raycast(Ray{{10.0f, 20.0f, 0.0f}, {0.0f, -1.0f, 0.0f}}, hit));
    EXPECT_FALSE(physics.Raycast(Ray{{0.0f, 20.0f, 0.0f}, {0.0f, -1.0f, 0.0f}}, hit));
    Step();
    EXPECT_NEAR(box->transform()->position().x, 10.0f, 1e-5f);
}

// The pose getters answer from what the last write-back worked out until a native pose changes:
// each case moves the native body after a step, and the getters must see the move.
TEST_F(RigidBodyTest, PoseGettersFollowEveryNativeMoveAfterAStep) {
    struct Case {
        const char* name;
        glm::vec3 colliderCenter;
        // A plain function pointer, so the lambdas below cannot capture anything. That is why they
        // spell out the target pose again instead of using `there` and `turned`; the three must be
        // kept equal.
        void (*move)(GameObject* box, PhysicsWorld& physics);
    };
    const glm::vec3 there{10.0f, 5.0f, 0.0f};
    const glm::quat turned = Math::AngleAxis(40.0f, Math::kUp);
    auto teleportAndQuery = [](GameObject* box, PhysicsWorld& physics) {
        box->transform()->SetPositionAndRotation({10.0f, 5.0f, 0.0f}, Math::AngleAxis(40.0f, Math::kUp));
        RaycastHit hit;
        physics.Raycast(Ray{{0.0f, 20.0f, 30.0f}, {0.0f, -1.0f, 0.0f}}, hit);  // pushes the moved transform
    };
    auto teleportAndRebuild = [](GameObject* box, PhysicsWorld&) {
        box->transform()->SetPositionAndRotation({10.0f, 5.0f, 0.0f}, Math::AngleAxis(40.0f, Math::kUp));
        box->GetComponent<RigidBody>()->SetMass(2.0f);  // the getter's read rebuilds the body
    };
    // The collider's 0.3 offset moves the centre of mass away from the object's origin, so a
    // getter that mixed the two up would fail only in the last two cases. The unary plus turns
    // each lambda into a function pointer.
    for (const Case& c : {Case{"centred, pushed", glm::vec3(0.0f), +teleportAndQuery},
                          Case{"centred, rebuilt", glm::vec3(0.0f), +teleportAndRebuild},
                          Case{"off centre, pushed", {0.3f, 0.0f, 0.0f}, +teleportAndQuery},
                          Case{"off centre, rebuilt", {0.3f, 0.0f, 0.0f}, +teleportAndRebuild}}) {
        World local;
        PhysicsWorld& p = PhysicsWorld::Of(local);
        GameObject* box = local.CreateObject("Box");
        box->transform()->SetPosition({0.0f, 5.0f, 0.0f});
        box->AddComponent<BoxCollider>()->SetCenter(c.colliderCenter);
        auto* rb = box->AddComponent<RigidBody>();
        rb->SetUseGravity(false);
        rb->SetAngularVelocity({0.0f, 2.0f, 1.0f});
        for (int i = 0; i < 3; ++i) local.Frame(local.clock.fixedDeltaTime);
        // Before the move the getters must agree with the transform the step wrote, which also
        // makes sure they have been read once before the pose changes under them.
        EXPECT_LT(glm::distance(rb->position(), box->transform()->position()), 1e-5f) << c.name;
        EXPECT_LT(Math::Angle(rb->rotation(), box->transform()->rotation()), 1e-3f) << c.name;
        c.move(box, p);
        EXPECT_LT(glm::distance(rb->position(), there), 1e-5f) << c.name;
        EXPECT_LT(Math::Angle(rb->rotation(), turned), 1e-3f) << c.name;
    }
}

TEST_F(RigidBodyTest, OnlyBodiesThatMovedAreWrittenBackAndMarkedChanged) {
    Ground();
    GameObject* wall = StaticBox("Wall", {5.0f, 1.0f, 0.0f}, glm::vec3(1.0f));
    GameObject* resting = DynamicBox("Resting", {0.0f, 0.5f, 0.0f});
    GameObject* child = Object("Child", {0.0f, 1.0f, 0.0f}, resting->transform());
    GameObject* extrapolated = DynamicBox("Extrapolated", {-3.0f, 0.5f, 0.0f});
    extrapolated->GetComponent<RigidBody>()->SetInterpolation(RigidbodyInterpolation::Extrapolate);
    // Long enough for both resting boxes to fall asleep. The asserts below stop the test if they
    // have not, since a body still awake could be written back for good reason.
    Step(300);
    ASSERT_TRUE(extrapolated->GetComponent<RigidBody>()->IsSleeping());
    ASSERT_TRUE(resting->GetComponent<RigidBody>()->IsSleeping());
    GameObject* falling = DynamicBox("Falling", {3.0f, 5.0f, 0.0f});
    // Takes the new box through its first step before the stamps are read, so that its creation is
    // not counted as a change.
    Step();
    struct Case { GameObject* object; bool changes; };
    const Case cases[] = {{wall, false}, {resting, false}, {child, false}, {extrapolated, false}, {falling, true}};
    std::vector<unsigned> before;
    for (const Case& c : cases) before.push_back(c.object->transform()->changeStamp());
    // The world-wide count also catches objects that are not in the table, such as the ground.
    const std::uint64_t changes = world.TransformChangeCount();
    Step();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].object->transform()->changeStamp() != before[i], cases[i].changes) << cases[i].object->name;
    EXPECT_EQ(world.TransformChangeCount() - changes, 1u) << "only the falling box was marked";
}

TEST_F(RigidBodyTest, InterpolationShowsPosesBetweenSteps) {
    GameObject* box = DynamicBox("Box", {0.0f, 5.0f, 0.0f});
    auto* rb = box->GetComponent<RigidBody>();
    rb->SetUseGravity(false);
    rb->SetInterpolation(RigidbodyInterpolation::Interpolate);
    rb->SetVelocity({1.0f, 0.0f, 0.0f});
    world.Frame(0.02f);
    world.Frame(0.02f);
    // Right after a step the transform shows the previous step's pose, then moves towards the
    // latest one as the frame time passes.
    EXPECT_NEAR(box->transform()->position().x, 0.02f, 1e-4f);
    world.Frame(0.01f);  // half a step: no physics step, the pose is interpolated
    EXPECT_NEAR(box->transform()->position().x, 0.03f, 1e-4f);
    EXPECT_NEAR(rb->position().x, 0.04f, 1e-5f) << "the body itself is at the last step's pose";
    // A whole step's time has now passed since the last step, so 0.04 is expected even if a new
    // step ran: the transform would then show the pose before it, which is the same 0.04.
    world.Frame(0.01f);
    EXPECT_NEAR(box->transform()->position().x, 0.04f, 1e-4f);
}

TEST_F(RigidBodyTest, SameInputsGiveTheSameResults) {
    auto run = [] {
        World local;
        GameObject* ground = local.CreateObject("Ground");
        ground->AddComponent<BoxCollider>()->SetSize({20.0f, 1.0f, 20.0f});
        ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});
        std::vector<RigidBody*> bodies;
        for (int i = 0; i < 30; ++i) {
            GameObject* o = local.CreateObject("Box");
            // Columns are 0.3 apart and the boxes 1 wide, so they start overlapped and push each
            // other away. The many contacts make the result sensitive to any change in the order
            // of the work.
            o->transform()->SetPosition({0.3f * static_cast<float>(i % 5), 1.0f + 1.1f * static_cast<float>(i / 5), 0.1f * static_cast<float>(i % 3)});
            o->transform()->SetRotation(Math::Euler(7.0f * static_cast<float>(i), 11.0f * static_cast<float>(i), 0.0f));
            o->AddComponent<BoxCollider>();
            bodies.push_back(o->AddComponent<RigidBody>());
        }
        for (int i = 0; i < 120; ++i) local.Frame(0.02f);
        std::vector<float> state;
        for (RigidBody* rb : bodies) {
            glm::vec3 p = rb->transform()->position();
            glm::quat q = rb->transform()->rotation();
            state.insert(state.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        return state;
    };
    // Exact equality of the floats is intended: a tolerance would hide a run that had begun to
    // drift.
    EXPECT_EQ(run(), run());
}

TEST_F(RigidBodyTest, BodyWithoutSolidColliderFallsTouchingNothingAndSpins) {
    Ground();
    // Has to exist before the bodies are made, so that a warning given on their creation would be
    // seen.
    WarningLog log;
    GameObject* bare = Object("Bare", {0.0f, 1.0f, 0.0f});
    auto* rb = bare->AddComponent<RigidBody>();
    rb->AddTorque({0.0f, 0.5f, 0.0f}, ForceMode::Impulse);
    GameObject* sensed = Object("TriggerOnly", {2.0f, 1.0f, 0.0f});
    sensed->AddComponent<SphereCollider>()->SetIsTrigger(true);
    sensed->AddComponent<RigidBody>();
    // One second of free fall is about 4.9 m, which takes both from y = 1 to well below -2.
    Step(50);
    EXPECT_LT(bare->transform()->position().y, -2.0f) << "no collider: it falls through the ground";
    EXPECT_LT(sensed->transform()->position().y, -2.0f) << "a trigger alone does not hold it up either";
    EXPECT_GT(rb->angularVelocity().y, 0.1f) << "and it turns";
    EXPECT_FALSE(log.Contains("Bare")) << "a body without a collider is no mistake";
    bare->transform()->SetPosition({0.0f, 1.0f, 0.0f});
    // The fall left a speed of nearly 10 m/s downwards, which moving the transform is not relied
    // on to clear.
    rb->SetVelocity(glm::vec3(0.0f));
    bare->AddComponent<BoxCollider>();
    Step(60);
    EXPECT_NEAR(bare->transform()->position().y, 0.5f, 0.05f) << "with a collider it lands";
}

}  // namespace
}  // namespace PhysicsTesting
