// Many arrows in flight in real Bullet, each sweeping its tip's path every physics step, through
// a lattice of small static boxes that lie beside their lines (so every sweep has broadphase
// candidates to reject, none to hit). Timed: the arrows' own step work (sweep, gravity,
// bookkeeping) with the simulation step paused, and, separately, the whole physics step with
// the arrows in it. Heap allocations inside the arrows' step are reported per step and must
// stay 0.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/CountingAllocator.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "game/arrows/Arrow.h"
#include "game/arrows/ArrowVoxelPenetrator.h"
#include "game/arrows/TipDetector.h"

namespace {

constexpr float kSpeed = 30.0f;
constexpr float kLatticeLength = 70.0f;  // metres of boxes along the flight; enough for 100 steps

/// An arrow like the shipped one: a 0.7 m shaft box on the arrow layer and a 0.06 m tip sphere.
Game::Arrow* BuildArrow(Engine::World& world, const glm::vec3& position) {
    Engine::GameObject* root = world.CreateObject("Arrow");
    root->SetLayer(7);
    auto* body = root->AddComponent<Engine::RigidBody>();
    body->SetMass(0.1f);
    auto* shaft = root->AddComponent<Engine::BoxCollider>();
    shaft->SetCenter({0.0f, 0.0f, 0.35f});
    shaft->SetSize({0.04f, 0.04f, 0.7f});
    root->AddComponent<Game::ArrowVoxelPenetrator>();
    Engine::GameObject* tip = world.CreateObject("Tip", root->transform());
    tip->SetLayer(8);
    tip->transform()->SetLocalPosition({0.0f, 0.0f, 0.74f});
    tip->AddComponent<Engine::SphereCollider>()->SetRadius(0.06f);
    auto* arrow = root->AddComponent<Game::Arrow>();
    arrow->tipDetector = tip->AddComponent<Game::TipDetector>();
    arrow->gravityScale = 0.0f;  // straight lines keep them beside the lattice
    arrow->Setup();
    glm::quat rotation = Engine::Math::LookRotation({0.0f, 0.0f, 1.0f});
    arrow->Nock(position, rotation);
    arrow->Activate(position, rotation, {0.0f, 0.0f, kSpeed}, 0.0f, 0.85f);
    return arrow;
}

struct Field {
    Engine::World world;
    std::vector<Game::Arrow*> arrows;

    explicit Field(int count) {
        Engine::PhysicsWorld::Of(world);
        int side = 1;
        while (side * side < count) ++side;
        for (int i = 0; i < count; ++i)
            arrows.push_back(BuildArrow(world, {static_cast<float>(i % side), static_cast<float>(i / side), 0.0f}));
        // Boxes between the lines, 0.3 m from each arrow's path at the nearest.
        for (int x = 0; x < side; ++x)
            for (int y = 0; y < side; ++y)
                for (float z = 2.0f; z < kLatticeLength; z += 2.0f) {
                    Engine::GameObject* box = world.CreateObject("Box");
                    box->transform()->SetPosition({x + 0.5f, y + 0.5f, z});
                    box->AddComponent<Engine::BoxCollider>()->SetSize(glm::vec3(0.2f));
                }
        // Bullet objects are built lazily; build them now, outside the measurement.
        Engine::PhysicsWorld::Of(world).SyncTransforms();
    }
};

void BM_ArrowsFixedUpdate(benchmark::State& state) {
    Field field(static_cast<int>(state.range(0)));
    const float dt = field.world.clock.fixedDeltaTime;
    long inside = 0, steps = 0;
    for (auto _ : state) {
        long before = allocations.load(std::memory_order_relaxed);
        for (Game::Arrow* arrow : field.arrows) arrow->ManualFixedUpdate(dt);
        inside += allocations.load(std::memory_order_relaxed) - before;
        ++steps;
        state.PauseTiming();
        field.world.Frame(dt);
        state.ResumeTiming();
    }
    int flying = 0;
    for (Game::Arrow* arrow : field.arrows) flying += !arrow->IsStuck() && !arrow->IsExpired();
    state.counters["allocsPerStep"] = static_cast<double>(inside) / static_cast<double>(steps);
    state.counters["usPerArrowStep"] = benchmark::Counter(static_cast<double>(steps * state.range(0)),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                          benchmark::Counter::OneK::kIs1000);
    state.counters["stillFlying"] = flying;
}
BENCHMARK(BM_ArrowsFixedUpdate)->Arg(16)->Arg(64)->Arg(256)->Iterations(100)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepWithArrows(benchmark::State& state) {
    Field field(static_cast<int>(state.range(0)));
    const float dt = field.world.clock.fixedDeltaTime;
    for (auto _ : state) {
        for (Game::Arrow* arrow : field.arrows) arrow->ManualFixedUpdate(dt);
        field.world.Frame(dt);
    }
}
BENCHMARK(BM_PhysicsStepWithArrows)->Arg(16)->Arg(64)->Arg(256)->Iterations(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
