// UI figures: building the frame's draw list for a busy HUD, and one input stage with several
// pointers raycasting through it.

#include <benchmark/benchmark.h>

#include "engine/core/World.h"
#include "engine/platform/Pointer.h"
#include "engine/platform/Screen.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace {

/// A canvas with `images` icons sharing one texture, each with a button, and `texts` labels.
struct Hud {
    Engine::World world;
    std::shared_ptr<const Engine::Texture2D> icons = std::make_shared<Engine::Texture2D>(64, 64);

    // Takes the counts of icons and labels, and builds both as direct children of the one canvas
    // object, icons first.
    Hud(int images, int texts) {
        Engine::Screen::SetSize(1080, 1920);
        Engine::GameObject* root = world.CreateObject("Canvas");
        root->AddComponent<Engine::Canvas>();
        for (int i = 0; i < images; ++i) {
            Engine::GameObject* o = world.CreateObject("Icon", root->transform());
            auto* rect = o->AddComponent<Engine::RectTransform>();
            // Ten icons to a row. `i / 10` is an integer division, so icon 23 sits in column 3 of
            // row 2, at (-150, -780), and 200 icons fill 20 rows up to y = 240.
            rect->anchoredPosition = {static_cast<float>(i % 10) * 100.0f - 450.0f, static_cast<float>(i / 10) * 60.0f - 900.0f};
            rect->sizeDelta = {80.0f, 50.0f};
            o->AddComponent<Engine::Image>()->sprite = icons;
            o->AddComponent<Engine::Button>();
        }
        for (int i = 0; i < texts; ++i) {
            Engine::GameObject* o = world.CreateObject("Label", root->transform());
            auto* rect = o->AddComponent<Engine::RectTransform>();
            // Labels are 40 tall and 40 apart, so they touch without overlapping; ten of them run
            // from y = -400 to -40.
            rect->anchoredPosition = {0.0f, static_cast<float>(i) * 40.0f - 400.0f};
            rect->sizeDelta = {600.0f, 40.0f};
            auto* text = o->AddComponent<Engine::Text>();
            // Even labels are Japanese and odd ones ASCII, so ten labels give five of each and the
            // build handles both scripts.
            text->text = i % 2 ? "AVG: 59.9  SPK: 41.2  1080x1920(420)" : "データを読み込めません";
            text->fontSize = 28;
        }
    }
};

void BuildDrawList(benchmark::State& state) {
    Hud hud(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Engine::UiDrawList list;
    Engine::BuildUiDrawList(hud.world, list);  // glyphs rasterised once, outside the timing
    for (auto _ : state) {
        Engine::BuildUiDrawList(hud.world, list);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    // Read after the loop, so the counters describe the last build and cost no measured time. A
    // quad is four vertices: 800 vertices report 200 quads.
    state.counters["batches"] = static_cast<double>(list.batches.size());
    state.counters["quads"] = static_cast<double>(list.vertices.size() / 4);
}
// The arguments are icons, then labels: one run has icons alone, the other adds text.
BENCHMARK(BuildDrawList)->Args({50, 0})->Args({200, 10})->Unit(benchmark::kMicrosecond);

void InputStage(benchmark::State& state) {
    Hud hud(200, 10);
    Engine::PointerInput& input = Engine::PointerInput::Current();
    int pointers = static_cast<int>(state.range(0));
    // Pressed once and held through the whole loop, 150 apart: five pointers stand at x = 100 to
    // 700.
    for (int id = 0; id < pointers; ++id) input.Press(id, {100.0f + 150.0f * static_cast<float>(id), 300.0f});
    auto& events = Engine::EventSystem::Of(hud.world);
    for (auto _ : state) {
        events.ProcessInput();
        input.BeginFrame();
    }
    // Releases the same ids that were pressed, so no pointer stays held after the run.
    for (int id = 0; id < pointers; ++id) input.Release(id, {0.0f, 0.0f});
    input.BeginFrame();
}
BENCHMARK(InputStage)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
