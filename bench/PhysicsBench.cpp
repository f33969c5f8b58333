// The cost of one physics step through Engine::PhysicsWorld against the same world stepped by
// bare Bullet: 20 ragdoll-like chains (11 capsule bodies, 10 character joints each) standing on
// a floor among 2,000 small boxes. Both worlds use the same shapes, margins, masses, friction,
// damping, joint frames and limits, solver iterations and one internal step of 0.02 s, so the
// difference is what our layer adds: transform sync in both directions, per-pair filtering
// and the contact reports. Every link and box of ours carries a listener of all three collision
// reports, and every awake body writes its pose back to its transform; the counts of both are
// printed with the times, so the comparison shows they ran. Both worlds exist together and take
// turns step by step (which goes first alternates), so a burst of load on a shared machine falls
// on both alike; the figures are the median steps. Prints both figures and their ratio (target:
// at most 1.05).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace {

constexpr float kStep = 0.02f;
constexpr int kChains = 20, kLinks = 11, kBoxes = 2000;
constexpr float kRadius = 0.1f, kLinkHeight = 0.5f, kBoxSize = 0.2f;
constexpr int kWarmUpSteps = 50, kMeasuredSteps = 300;
constexpr float kFriction = 0.7745967f;  // as PhysicsWorld gives every surface
const float kAngularDamping = 1.0f - std::exp(-0.05f);

glm::vec3 ChainBase(int chain) { return {-9.0f + 0.95f * static_cast<float>(chain), 0.0f, -11.0f}; }
glm::vec3 BoxPosition(int i) {
    return {-12.0f + 0.5f * static_cast<float>(i % 50), kBoxSize * 0.5f, -9.0f + 0.5f * static_cast<float>(i / 50)};
}
float LinkY(int link) { return kLinkHeight * (static_cast<float>(link) + 0.5f); }

using Clock = std::chrono::steady_clock;

/// Counts the collision reports its object receives, as a game's hit handlers would.
class ContactListener final : public Engine::Component {
public:
    void OnCollisionEnter(const Engine::Collision&) override { ++reports; }
    void OnCollisionStay(const Engine::Collision&) override { ++reports; }
    void OnCollisionExit(const Engine::Collision&) override { ++reports; }
    static inline long reports = 0;
};

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

/// The scene through our layer: every link and box with a listener of all three reports.
class OurScene {
public:
    OurScene() : physics(Engine::PhysicsWorld::Of(world)) {
        Engine::GameObject* floor = world.CreateObject("Floor");
        floor->transform()->SetPosition({0.0f, -0.5f, 0.0f});
        floor->AddComponent<Engine::BoxCollider>()->SetSize({40.0f, 1.0f, 40.0f});
        for (int c = 0; c < kChains; ++c) {
            Engine::RigidBody* below = nullptr;
            for (int l = 0; l < kLinks; ++l) {
                Engine::GameObject* link = world.CreateObject("Link");
                link->transform()->SetPosition(ChainBase(c) + glm::vec3(0.0f, LinkY(l), 0.0f));
                auto* capsule = link->AddComponent<Engine::CapsuleCollider>();
                capsule->SetRadius(kRadius);
                capsule->SetHeight(kLinkHeight);
                auto* body = link->AddComponent<Engine::RigidBody>();
                link->AddComponent<ContactListener>();
                body->SetMaxAngularVelocity(1000.0f);  // as bare Bullet: no cap
                if (below) {
                    auto* joint = link->AddComponent<Engine::CharacterJoint>();
                    joint->connectedBody = below;
                    joint->anchor = {0.0f, -kLinkHeight * 0.5f, 0.0f};
                }
                below = body;
            }
        }
        for (int i = 0; i < kBoxes; ++i) {
            Engine::GameObject* box = world.CreateObject("Box");
            box->transform()->SetPosition(BoxPosition(i));
            box->AddComponent<Engine::BoxCollider>()->SetSize(glm::vec3(kBoxSize));
            box->AddComponent<Engine::RigidBody>()->SetMaxAngularVelocity(1000.0f);
            box->AddComponent<ContactListener>();
        }
        physics.SyncTransforms();
    }

    void Step() { physics.Simulate(kStep); }
    std::uint64_t transformWrites() const { return world.TransformChangeCount(); }

private:
    Engine::World world;
    Engine::PhysicsWorld& physics;
};

/// The same scene in a plain Bullet world.
class BareScene {
public:
    BareScene() {
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        world.getSolverInfo().m_numIterations = 10;
        world.setForceUpdateAllAabbs(false);

        auto floorShape = std::make_unique<btBoxShape>(btVector3(20.0f, 0.5f, 20.0f));
        floorShape->setMargin(0.04f);
        auto floor = std::make_unique<btCollisionObject>();
        floor->setCollisionShape(floorShape.get());
        floor->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.0f, -0.5f, 0.0f)));
        floor->setFriction(kFriction);
        floor->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        floor->forceActivationState(ISLAND_SLEEPING);
        world.addCollisionObject(floor.get());
        shapes.push_back(std::move(floorShape));
        objects.push_back(std::move(floor));

        auto capsule = std::make_unique<btCapsuleShape>(kRadius, kLinkHeight - 2.0f * kRadius);
        auto box = std::make_unique<btBoxShape>(btVector3(kBoxSize, kBoxSize, kBoxSize) * 0.5f);
        box->setMargin(std::min(0.04f, kBoxSize * 0.5f * 0.2f));
        for (int c = 0; c < kChains; ++c) {
            btRigidBody* below = nullptr;
            for (int l = 0; l < kLinks; ++l) {
                glm::vec3 p = ChainBase(c) + glm::vec3(0.0f, LinkY(l), 0.0f);
                btRigidBody* body = AddBody(capsule.get(), btVector3(p.x, p.y, p.z));
                if (below) {
                    // The joint frame at the bottom of this link: X along the link's X, rest pose now.
                    btTransform inThis(btQuaternion::getIdentity(), btVector3(0.0f, -kLinkHeight * 0.5f, 0.0f));
                    btTransform inBelow(btQuaternion::getIdentity(), btVector3(0.0f, kLinkHeight * 0.5f, 0.0f));
                    auto joint = std::make_unique<btGeneric6DofSpring2Constraint>(*body, *below, inThis, inBelow, RO_XYZ);
                    for (int i = 0; i < 3; ++i) joint->setLimit(i, 0.0f, 0.0f);
                    float deg = 3.14159265f / 180.0f;
                    joint->setLimit(3, -20.0f * deg, 70.0f * deg);
                    joint->setLimit(4, -40.0f * deg, 40.0f * deg);
                    joint->setLimit(5, -40.0f * deg, 40.0f * deg);
                    for (int i = 3; i < 6; ++i) joint->setBounce(i, 0.0f);
                    world.addConstraint(joint.get(), true);
                    joints.push_back(std::move(joint));
                }
                below = body;
            }
        }
        for (int i = 0; i < kBoxes; ++i) {
            glm::vec3 p = BoxPosition(i);
            AddBody(box.get(), btVector3(p.x, p.y, p.z));
        }
        shapes.push_back(std::move(capsule));
        shapes.push_back(std::move(box));
    }

    ~BareScene() {
        for (auto& joint : joints) world.removeConstraint(joint.get());
        for (auto& object : objects) world.removeCollisionObject(object.get());
    }
    BareScene(const BareScene&) = delete;
    BareScene& operator=(const BareScene&) = delete;

    void Step() { world.stepSimulation(kStep, 0, kStep); }

private:
    btRigidBody* AddBody(btCollisionShape* shape, const btVector3& position) {
        btVector3 inertia;
        shape->calculateLocalInertia(1.0f, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape, inertia);
        info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), position);
        info.m_friction = kFriction;
        info.m_restitution = 0.0f;
        info.m_angularDamping = kAngularDamping;
        auto body = std::make_unique<btRigidBody>(info);
        btRigidBody* raw = body.get();
        world.addRigidBody(raw);
        objects.push_back(std::move(body));
        return raw;
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
};

}  // namespace

int main() {
    OurScene ours;
    BareScene bare;
    std::vector<double> oursMs, bareMs;
    long reportsBefore = 0;
    std::uint64_t writesBefore = 0;
    for (int step = 0; step < kWarmUpSteps + kMeasuredSteps; ++step) {
        if (step == kWarmUpSteps) {
            reportsBefore = ContactListener::reports;
            writesBefore = ours.transformWrites();
        }
        Clock::duration oursTime{}, bareTime{};
        auto timed = [](auto& scene) {
            const Clock::time_point start = Clock::now();
            scene.Step();
            return Clock::now() - start;
        };
        if (step % 2 == 0) {
            bareTime = timed(bare);
            oursTime = timed(ours);
        } else {
            oursTime = timed(ours);
            bareTime = timed(bare);
        }
        if (step < kWarmUpSteps) continue;
        oursMs.push_back(Milliseconds(oursTime));
        bareMs.push_back(Milliseconds(bareTime));
    }
    const double oursMedian = Median(oursMs), bareMedian = Median(bareMs);
    const double steps = kMeasuredSteps;
    std::printf("PhysicsBench: %d chains x %d capsules (%d joints), %d boxes, step %.3f s, %d steps after %d, "
                "taking turns; median steps\n",
                kChains, kLinks, kChains * (kLinks - 1), kBoxes, kStep, kMeasuredSteps, kWarmUpSteps);
    std::printf("  our layer (PhysicsWorld::Simulate): %.3f ms per step, %.0f collision reports and %.0f transform "
                "writes per step\n",
                oursMedian, static_cast<double>(ContactListener::reports - reportsBefore) / steps,
                static_cast<double>(ours.transformWrites() - writesBefore) / steps);
    std::printf("  bare Bullet (stepSimulation):       %.3f ms per step\n", bareMedian);
    std::printf("  ratio: %.3f (target <= 1.05)\n", oursMedian / bareMedian);
    return 0;
}
