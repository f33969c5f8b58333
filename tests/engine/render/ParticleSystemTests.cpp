/*
 * Steps worlds by fixed amounts of time and checks particle systems by their counts, state flags,
 * bounds and the mesh they build for a camera. Effect sets up a parent and a child system, to see
 * what playing and stopping do to both. OneParticle sets up a camera and an emitter that emits on
 * request, so that age, size and travel can be worked out by hand. The tests here start no app and
 * no renderer.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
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
            // Off, so that nothing is emitted before a test calls Play.
            s->playOnAwake = false;
            s->loop = false;
            s->duration = 1.0f;
            s->startLifetime = 0.5f;
            s->rateOverTime = 20.0f;
        }
    }
    void Run(float seconds) {
        // The small margin keeps rounding in the summed t from adding a step: Run(0.5f) takes ten
        // steps of 0.05, not eleven.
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
    // About 10 are expected after 0.5 s at 20 a second; the limit leaves room for how the first
    // ones are timed.
    EXPECT_GT(e.parent->particleCount(), 5);
    e.Run(0.6f);  // past the duration: emission is over, particles still live
    EXPECT_FALSE(e.parent->isEmitting());
    // Emitting and playing are separate states: at 1.1 s emission has ended, but the system counts
    // as playing until its particles are gone.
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
    // Stop by itself removes nothing; the count is still the one taken before the call.
    EXPECT_EQ(e.parent->particleCount(), alive);
    e.Run(0.1f);
    // At 0.4 s even the oldest particle is younger than its 0.5 s lifetime, so some must be left.
    EXPECT_GT(e.parent->particleCount(), 0);
    EXPECT_LE(e.parent->particleCount(), alive) << "no new particles after Stop";
    e.parent->Clear();
    EXPECT_EQ(e.parent->particleCount(), 0);
    EXPECT_EQ(e.child->particleCount(), 0);
    EXPECT_TRUE(e.parent->isStopped());

    e.parent->Play();
    e.Run(0.2f);
    e.parent->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    // Counts are not negative, so a sum of 0 means that the child was cleared along with the
    // parent.
    EXPECT_EQ(e.parent->particleCount() + e.child->particleCount(), 0);
}

TEST(ParticleSystem, PlayOnAwakeStartsByItselfAndBurstsFireOnTime) {
    World world;
    auto* system = world.CreateObject("Burst")->AddComponent<ParticleSystem>();
    system->rateOverTime = 0.0f;
    // Seven particles at 0.2 s against a cap of five. The frames end at 0.1 s and 0.25 s, so the
    // burst falls within the second one.
    system->bursts = {{0.2f, 7}};
    system->maxParticles = 5;
    // Far longer than the test runs, so no particle dies before it is counted.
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
    // One frame at rest, so the system is already running when the bullet first moves.
    world.Frame(0.02f);
    for (int i = 0; i < 10; ++i) {
        bullet->transform()->Translate({0.5f, 0.0f, 0.0f}, true);
        world.Frame(0.02f);
    }
    // Each move of 0.5 units is worth two particles, and ten moves make 20.
    EXPECT_EQ(trail->particleCount(), 20);  // 5 units at 4 per unit
    // The bullet ends at x = 5. Particles carried along with it would have left nothing below 1.
    EXPECT_LT(trail->bounds().min().x, 1.0f) << "world-space particles stay where they were emitted";
}

/// One particle flying from `at` along the emitter's +Z, seen by a camera at the origin looking
/// down +Z, drawn after `seconds`.
struct OneParticle {
    World world;
    Camera* camera = nullptr;
    ParticleSystem* system = nullptr;

    explicit OneParticle(const glm::vec3& at = {0.0f, 0.0f, 10.0f}) {
        camera = world.CreateObject("Camera")->AddComponent<Camera>();
        GameObject* emitter = world.CreateObject("Emitter");
        emitter->transform()->SetPosition(at);
        system = emitter->AddComponent<ParticleSystem>();
        system->playOnAwake = false;
        system->loop = false;
        system->rateOverTime = 0.0f;
        system->shapeAngle = 0.0f;
        system->startLifetime = 1.0f;
        system->startSize = 1.0f;
        system->startSpeed = 0.0f;
        // World space keeps a particle's path apart from the emitter's transform, so distances can
        // be read straight from the bounds.
        system->simulationSpace = ParticleSystemSimulationSpace::World;
    }
    // Emits before the first step, so the particle's age at the end is all of `seconds`:
    // Draw(0.25f) takes five steps of 0.05. The caller must not delete the mesh.
    const Mesh* Draw(float seconds) {
        system->Emit(1);
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f) world.Frame(0.05f);
        glm::mat4 localToWorld;
        return system->DrawMesh(camera, localToWorld);
    }
    static glm::vec3 Extent(const Mesh& mesh) {
        // The limits start out crossed, so the first vertex sets both of them.
        glm::vec3 low(1e9f), high(-1e9f);
        for (const glm::vec3& v : mesh.vertices()) {
            low = glm::min(low, v);
            high = glm::max(high, v);
        }
        return high - low;
    }
};

TEST(ParticleSystem, AlphaFadesInOverItsFractionThenOutTowardsTheEndColour) {
    struct Case {
        float age;
        float alpha;
    };
    // With a lifetime of 1 s, age equals the fraction of life. At 0.1 the fade-in stands at 0.1 /
    // 0.25 = 0.4 and the fade towards alpha 0 at 1 - 0.1 = 0.9, together 0.36. From 0.25 on the
    // fade-in is complete and 1 - age remains.
    for (Case c : {Case{0.1f, 0.4f * 0.9f}, {0.25f, 0.75f}, {0.5f, 0.5f}, {0.75f, 0.25f}}) {
        OneParticle p;
        p.system->fadeInFraction = 0.25f;
        p.system->endColor = Color{1.0f, 1.0f, 1.0f, 0.0f};
        const Mesh* mesh = p.Draw(c.age);
        ASSERT_NE(mesh, nullptr) << "age " << c.age;
        EXPECT_NEAR(mesh->colors()[0].a, c.alpha, 0.02f) << "age " << c.age;
    }
}

TEST(ParticleSystem, SizeVariesWithinItsRangeAndGrowsOverLife) {
    OneParticle p;
    p.system->startSizeVariation = 0.5f;
    p.system->endSizeMultiplier = 3.0f;
    // Drawn below without a step in between, so the sizes measured are those at birth.
    p.system->Emit(40);
    glm::mat4 localToWorld;
    const Mesh* born = p.system->DrawMesh(p.camera, localToWorld);
    ASSERT_NE(born, nullptr);
    float smallest = 1e9f, largest = 0.0f;
    // Each particle is a quad of four vertices in a row; vertices 0 and 3 are the ends of one
    // side, whose length is the size.
    for (std::size_t i = 0; i + 3 < born->vertices().size(); i += 4) {
        const float width = glm::length(born->vertices()[i + 3] - born->vertices()[i]);
        smallest = std::min(smallest, width);
        largest = std::max(largest, width);
    }
    // With a start size of 1 and a variation of 0.5, sizes are expected from 0.5 to 1: the
    // variation takes away and does not add.
    EXPECT_GE(smallest, 0.5f - 1e-4f);
    EXPECT_LE(largest, 1.0f + 1e-4f);
    EXPECT_GT(largest - smallest, 0.2f) << "sizes differ from particle to particle";
    // Draw emits one more particle, then ages them. Half-way, the factor is 1 + (3 - 1) * 0.5 = 2.
    // The extent spans the whole group, so the limit of 1.5 allows for start sizes below 1.
    const Mesh* grown = p.Draw(0.5f);
    EXPECT_GT(OneParticle::Extent(*grown).x, 1.5f) << "half-way through its life it is twice its start size";
}

TEST(ParticleSystem, DragSlowsABurstAndStretchedQuadsLieAlongTheirMotion) {
    OneParticle free, dragged;
    for (OneParticle* p : {&free, &dragged}) {
        p->system->startSpeed = 10.0f;
        p->system->startSize = 0.1f;
    }
    dragged.system->drag = 3.0f;
    free.Draw(0.5f);
    dragged.Draw(0.5f);
    // With one particle the centre of the bounds is its position; 10 is the z it started from.
    // Undragged, it covers 10 * 0.5 = 5 units.
    const float freeTravel = free.system->bounds().center.z - 10.0f;
    const float draggedTravel = dragged.system->bounds().center.z - 10.0f;
    EXPECT_NEAR(freeTravel, 5.0f, 0.1f);
    EXPECT_LT(draggedTravel, 0.6f * freeTravel);

    OneParticle spark;
    spark.system->transform()->SetRotation(Math::AngleAxis(90.0f, Math::kUp));  // flies sideways across the view
    spark.system->startSpeed = 4.0f;
    spark.system->startSize = 0.1f;
    spark.system->velocityStretch = 0.05f;
    // A single step of 0.05 s. Speed 4 times stretch 0.05 adds 0.2 to the size of 0.1, so the quad
    // is 0.3 long.
    const glm::vec3 extent = OneParticle::Extent(*spark.Draw(0.05f));
    EXPECT_NEAR(extent.x, 0.1f + 4.0f * 0.05f, 1e-3f) << "stretched along the motion";
    EXPECT_NEAR(extent.y, 0.1f, 1e-3f) << "as wide as its size across it";
}

}  // namespace Engine
