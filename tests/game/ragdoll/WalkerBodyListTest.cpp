// The walker keeps the bodies under its hips between steps; whatever changes the scene's
// structure (a body added or switched off under the hips, a part cut off and moved out) must show
// in the very next centre of mass, as a fresh walk would see it.

#include <gtest/gtest.h>

#include "EnemyTemplateFixture.h"
#include "engine/physics/SphereCollider.h"
#include "game/ragdoll/BodyPartHp.h"

namespace {

using RagdollTest::EnemyWorld;

/// Mass-weighted mean of the centres of mass of every body under `hips` on active objects.
glm::vec3 FreshCenterOfMass(Engine::RigidBody& hips) {
    glm::vec3 weighted{0.0f};
    float mass = 0.0f;
    for (Engine::RigidBody* body : hips.gameObject()->GetComponentsInChildren<Engine::RigidBody>(false)) {
        weighted += body->worldCenterOfMass() * body->mass();
        mass += body->mass();
    }
    return weighted / mass;
}

TEST(WalkerBodyList, CentreOfMassFollowsBodiesAddedSwitchedOffAndCutOff) {
    EnemyWorld w;
    auto e = w.Spawn("WalkingEnemy");
    w.Step();
    const glm::vec3 before = e.walker->CalcCenterOfMass();
    EXPECT_NEAR(glm::distance(before, FreshCenterOfMass(*e.hips)), 0.0f, 1e-5f);

    Engine::GameObject* load = w.world.CreateObject("Load", e.hips->transform());
    load->transform()->SetLocalPosition({1.0f, 0.0f, 0.0f});
    load->AddComponent<Engine::SphereCollider>()->SetRadius(0.1f);
    auto* loadBody = load->AddComponent<Engine::RigidBody>();
    loadBody->SetMass(60.0f);
    loadBody->SetIsKinematic(true);
    glm::vec3 loaded = e.walker->CalcCenterOfMass();
    EXPECT_GT(loaded.x - before.x, 0.3f) << "a heavy body added under the hips pulls the centre over";
    EXPECT_NEAR(glm::distance(loaded, FreshCenterOfMass(*e.hips)), 0.0f, 1e-5f);

    load->SetActive(false);
    EXPECT_NEAR(glm::distance(e.walker->CalcCenterOfMass(), before), 0.0f, 1e-5f) << "switched off, it no longer counts";

    e.Bone("Hips/UpperLegL")->gameObject()->GetComponent<Game::BodyPartHp>()->DisconnectSelf();
    EXPECT_NEAR(glm::distance(e.walker->CalcCenterOfMass(), FreshCenterOfMass(*e.hips)), 0.0f, 1e-5f)
        << "the cut-off thigh has left the hips' subtree";
    EXPECT_GT(glm::distance(e.walker->CalcCenterOfMass(), before), 1e-3f);
}

}  // namespace
