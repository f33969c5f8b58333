// The ragdoll's per-physics-step control cost: one enemy steps eight joint controllers each
// step, standing (PidControllerRotation) or walking (PidControllerQ). Reports heap allocations
// per step as a counter, which must stay 0.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/CountingAllocator.h"
#include "engine/core/Math.h"
#include "game/ragdoll/PidControllerQ.h"
#include "game/ragdoll/PidControllerRotation.h"

namespace {

// Both benchmarks multiply their iteration count by this for the item total, so items per second
// means joint updates per second, not physics steps.
constexpr int kJoints = 8;
constexpr float kDt = 0.02f;

/// Bone orientations that wander a little from step to step, made before timing starts.
struct Poses {
    static constexpr int kCount = 64;
    // Filled once by the constructor, so the trigonometry behind each pose stays out of the timed
    // loops.
    glm::quat at[kCount];
    Poses() {
        for (int i = 0; i < kCount; ++i) {
            float t = static_cast<float>(i);
            at[i] = Engine::Math::Euler(10.0f * std::sin(0.1f * t), 5.0f * std::cos(0.2f * t), 7.0f * std::sin(0.13f * t));
        }
    }
    // Joints start seven poses apart, so the eight see different orientations in one step: joint 7
    // at step 20 reads (49 + 20) % 64 = 5. At the wrap from pose 63 to pose 0 the third angle
    // drops from about 6.6 to 0, a larger change than its usual step.
    const glm::quat& Of(int joint, int step) const { return at[(joint * 7 + step) % kCount]; }
};

void BM_StandingPoseStep(benchmark::State& state) {
    PIDRagdoll::PidSettings gains;
    std::vector<PIDRagdoll::PidControllerRotation> pids;
    for (int j = 0; j < kJoints; ++j) pids.emplace_back(gains, Engine::Math::Euler(0.0f, 0.0f, 3.0f * j));
    const glm::quat goal = Engine::Math::Euler(0.0f, 30.0f, 0.0f);
    const Poses poses;
    int step = 0;
    // Read after the vector and the poses exist, so that their setup allocations are not counted
    // against the steps.
    long before = allocations.load();
    for (auto _ : state) {
        for (int j = 0; j < kJoints; ++j) benchmark::DoNotOptimize(pids[j].Update(poses.Of(j, step), goal, kDt, 1.0f, 0.0f));
        ++step;
    }
    // The division is done in double, so even rare allocations show: 5 over 1000 steps reports
    // 0.005, where integer division would give 0.
    state.counters["allocsPerStep"] = static_cast<double>(allocations.load() - before) / static_cast<double>(step);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kJoints);
}
BENCHMARK(BM_StandingPoseStep);

void BM_WalkerJointsStep(benchmark::State& state) {
    PIDMethod::PidSettings gains;
    // Eight copies of one controller, so each joint updates an instance of its own.
    std::vector<PIDMethod::PidControllerQ> pids(kJoints, PIDMethod::PidControllerQ(gains));
    const glm::quat target = Engine::Math::Euler(20.0f, 0.0f, 0.0f);
    const Poses poses;
    int step = 0;
    long before = allocations.load();
    for (auto _ : state) {
        for (int j = 0; j < kJoints; ++j) benchmark::DoNotOptimize(pids[j].Update(poses.Of(j, step), target, kDt));
        ++step;
    }
    state.counters["allocsPerStep"] = static_cast<double>(allocations.load() - before) / static_cast<double>(step);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kJoints);
}
BENCHMARK(BM_WalkerJointsStep);

}  // namespace

BENCHMARK_MAIN();
