// The tween stage's cost: one frame's advance of many live float tweens, and the cost of making
// them (what a burst of effects at a level start pays).

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/World.h"
#include "engine/tween/Tweens.h"

namespace {

void BM_AdvanceFloatTweens(benchmark::State& state) {
    Engine::World world;
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<float> values(count, 0.0f);
    for (std::size_t i = 0; i < count; ++i) {
        float* value = &values[i];
        // Endless loops keep every tween alive however many iterations the benchmark runs.
        Engine::Tweens::To([value] { return *value; }, [value](float v) { *value = v; }, 1.0f, 2.0f)
            .SetEase(Engine::Ease::InOutSine)
            .SetLoops(-1);
    }
    auto& manager = Engine::TweenManager::Current();
    manager.Animate(0.0f, 0.0f);  // first step: start values read
    for (auto _ : state) {
        manager.Animate(1.0f / 60.0f, 1.0f / 60.0f);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AdvanceFloatTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_CreateAndFinishFloatTweens(benchmark::State& state) {
    Engine::World world;
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<float> values(count, 0.0f);
    auto& manager = Engine::TweenManager::Current();
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i) {
            float* value = &values[i];
            Engine::Tweens::To([value] { return *value; }, [value](float v) { *value = v; }, 1.0f, 0.01f);
        }
        manager.Animate(0.02f, 0.02f);  // every tween completes and is dropped
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CreateAndFinishFloatTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
