#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"
#include "tests/engine/render/OffscreenFixture.h"

namespace Engine {

namespace {
struct Effect {
    World world;
    ParticleSystem* parent = nullptr;
    ParticleSystem* child = nullptr;

    Effect() {
        GameObject* root = world.CreateObject("Effect");
        parent = root->AddComponent<ParticleSystem>();
        GameObject* sub = world.CreateObject("Sparks", root->transform());
        child = sub->AddComponent<ParticleSystem>();
        for (ParticleSystem* s : {parent, child}) {
            s->playOnAwake = false;
            s->loop = false;
            s->duration = 1.0f;
            s->startLifetime = 0.5f;
            s->rateOverTime = 20.0f;
        }
    }
    void Run(float seconds) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f) world.Frame(0.05f);
    }
};
}  // namespace

TEST(ParticleSystem, PlaysForItsDurationThenEndsWhenTheLastParticleDies) {
    Effect e;
    e.parent->Play();
    EXPECT_TRUE(e.parent->isEmitting());
    EXPECT_TRUE(e.child->isEmitting()) << "Play reaches child systems";
    e.Run(0.5f);
    EXPECT_GT(e.parent->particleCount(), 5);
    e.Run(0.6f);  // past the duration: emission is over, particles still live
    EXPECT_FALSE(e.parent->isEmitting());
    EXPECT_TRUE(e.parent->isPlaying());
    e.Run(0.5f);  // duration + start lifetime
    EXPECT_EQ(e.parent->particleCount(), 0);
    EXPECT_FALSE(e.parent->isPlaying());
    EXPECT_TRUE(e.parent->isStopped());
}

TEST(ParticleSystem, StopEmittingLetsParticlesLiveOutAndClearRemovesThem) {
    Effect e;
    e.parent->loop = true;
    e.parent->Play();
    e.Run(0.3f);
    int alive = e.parent->particleCount();
    ASSERT_GT(alive, 0);
    e.parent->Stop();
    EXPECT_FALSE(e.parent->isEmitting());
    EXPECT_FALSE(e.child->isEmitting());
    EXPECT_EQ(e.parent->particleCount(), alive);
    e.Run(0.1f);
    EXPECT_GT(e.parent->particleCount(), 0);
    EXPECT_LE(e.parent->particleCount(), alive) << "no new particles after Stop";
    e.parent->Clear();
    EXPECT_EQ(e.parent->particleCount(), 0);
    EXPECT_EQ(e.child->particleCount(), 0);
    EXPECT_TRUE(e.parent->isStopped());

    e.parent->Play();
    e.Run(0.2f);
    e.parent->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(e.parent->particleCount() + e.child->particleCount(), 0);
}

TEST(ParticleSystem, PlayOnAwakeStartsByItselfAndBurstsFireOnTime) {
    World world;
    auto* system = world.CreateObject("Burst")->AddComponent<ParticleSystem>();
    system->rateOverTime = 0.0f;
    system->bursts = {{0.2f, 7}};
    system->maxParticles = 5;
    system->startLifetime = 10.0f;
    world.Frame(0.1f);
    EXPECT_TRUE(system->isEmitting());
    EXPECT_EQ(system->particleCount(), 0);
    world.Frame(0.15f);
    EXPECT_EQ(system->particleCount(), 5) << "a burst is capped at maxParticles";
}

TEST(ParticleSystem, TrailEmitsByDistanceMovedInWorldSpace) {
    World world;
    GameObject* bullet = world.CreateObject("Bullet");
    auto* trail = bullet->AddComponent<ParticleSystem>();
    trail->rateOverTime = 0.0f;
    trail->rateOverDistance = 4.0f;
    trail->startSpeed = 0.0f;
    trail->simulationSpace = ParticleSystemSimulationSpace::World;
    world.Frame(0.02f);
    for (int i = 0; i < 10; ++i) {
        bullet->transform()->Translate({0.5f, 0.0f, 0.0f}, true);
        world.Frame(0.02f);
    }
    EXPECT_EQ(trail->particleCount(), 20);  // 5 units at 4 per unit
    EXPECT_LT(trail->bounds().min().x, 1.0f) << "world-space particles stay where they were emitted";
}

}  // namespace Engine
