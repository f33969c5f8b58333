// One enemy's ragdoll controller per physics step on a standing humanoid in real Bullet: the
// spin guard over its eleven bodies and the eight PID-driven bones. Only the controller's step is
// timed (the simulation step runs with the timer paused); heap allocations inside it are
// reported per step and must stay 0.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/ragdoll/HumanoidRagdoll.h"
#include "game/ragdoll/RagdollController.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Counting replacement of the global allocator. GCC flags malloc/free inside replaced operators
// as mismatched once it inlines them; the pairing is correct by construction here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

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
