// One enemy's ragdoll controller per physics step on a standing humanoid in real Bullet: the
// spin guard over its eleven bodies and the eight PID-driven bones. Only the controller's step is
// timed (the simulation step runs with the timer paused); heap allocations inside it are
// reported per step and must stay 0.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "bench/CountingAllocator.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/ragdoll/HumanoidRagdoll.h"
#include "game/ragdoll/RagdollController.h"

namespace {

void BM_RagdollControllerStep(benchmark::State& state) {
    Engine::World world;
    Engine::PhysicsWorld::Of(world);
    Engine::GameObject* ground = world.CreateObject("Ground");
    ground->SetLayer(6);
    ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<Engine::BoxCollider>()->SetSize({40.0f, 1.0f, 40.0f});
    auto ragdoll = PIDRagdoll::BuildHumanoidRagdoll(world, {0.0f, 0.0f, 0.0f});
    auto settings = std::make_shared<PIDRagdoll::RagdollControllerSettings>();
    settings->brace.enabled = true;
    PIDRagdoll::RagdollController* controller = PIDRagdoll::AddRagdollController(ragdoll, settings);
    controller->SetHitReactionFeaturesAllowed(true);
    controller->ManualStart();
    const float dt = world.clock.fixedDeltaTime;

    long inside = 0;
    long steps = 0;
    for (auto _ : state) {
        // Now and then a hit, so the shocked paths (brace, weakened factors) are timed too.
        if (steps % 100 == 0) controller->ApplyStagger(5.0f);
        long before = allocations.load(std::memory_order_relaxed);
        controller->ManualFixedUpdate(dt);
        inside += allocations.load(std::memory_order_relaxed) - before;
        ++steps;
        state.PauseTiming();
        world.Frame(dt);
        state.ResumeTiming();
    }
    state.counters["allocsPerStep"] = static_cast<double>(inside) / static_cast<double>(steps);
    state.counters["hipsHeight"] = ragdoll.hips->position().y;
}
BENCHMARK(BM_RagdollControllerStep)->Iterations(500);

}  // namespace

BENCHMARK_MAIN();
