// Settings store throughput: how many durable saves a frame budget can afford. Saves wait for
// the disk, so they are timed by the wall clock.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/storage/KeyValueStore.h"

namespace {

class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brakefin-storage-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~BenchFolder() {
        std::error_code error;
        if (!path.empty()) std::filesystem::remove_all(path, error);
    }
    std::filesystem::path path;
};

// One key set and saved per iteration: the cost of the game's save record after each level.
void BM_SetStringAndSave(benchmark::State& state) {
    BenchFolder folder;
    Engine::KeyValueStore store(folder.path);
    if (!store.IsPersistent()) {
        state.SkipWithError("the store could not open its file");
        return;
    }
    std::string value(static_cast<std::size_t>(state.range(0)), 'v');
    long long counter = 0;
    for (auto _ : state) {
        value[0] = static_cast<char>('a' + counter++ % 26);
        store.SetString("Norvik.HyperCasual.SystemService.SaveData", value);
        if (!store.Save()) state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetStringAndSave)->Arg(64)->Arg(4 << 10)->Arg(256 << 10)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Many keys set, one save: the cost per key when saves are batched.
void BM_SetManyThenSave(benchmark::State& state) {
    BenchFolder folder;
    Engine::KeyValueStore store(folder.path);
    if (!store.IsPersistent()) {
        state.SkipWithError("the store could not open its file");
        return;
    }
    const int keys = static_cast<int>(state.range(0));
    long long round = 0;
    for (auto _ : state) {
        std::string value = std::to_string(round++);
        for (int i = 0; i < keys; ++i) store.SetString("key" + std::to_string(i), value);
        if (!store.Save()) state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_SetManyThenSave)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Sets without a save stay in memory.
void BM_SetStringOnly(benchmark::State& state) {
    BenchFolder folder;
    Engine::KeyValueStore store(folder.path);
    std::string value(64, 'v');
    long long counter = 0;
    for (auto _ : state) {
        value[0] = static_cast<char>('a' + counter++ % 26);
        store.SetString("key", value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetStringOnly);

void BM_GetString(benchmark::State& state) {
    BenchFolder folder;
    Engine::KeyValueStore store(folder.path);
    for (int i = 0; i < 100; ++i) store.SetString("key" + std::to_string(i), std::string(64, 'v'));
    for (auto _ : state) benchmark::DoNotOptimize(store.GetString("key42"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetString);

}  // namespace

BENCHMARK_MAIN();
