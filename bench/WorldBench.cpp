// Foundation figures: the cost of one frame of a world full of idle objects, and of building a
// level-sized template.

#include <benchmark/benchmark.h>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/resources/Template.h"

namespace {

/// A component with no per-frame hooks, like most of the game's owner-ticked components.
class IdleBehaviour final : public Engine::Component {};

/// A component with a few typical fields, one of them a reference into its template.
class BenchCell final : public Engine::Component {
public:
    float speed = 1.0f;
    glm::vec3 axis{0.0f, 1.0f, 0.0f};
    Engine::Ref<Engine::Transform> target;
    void Describe(Engine::Fields& f) override {
        f("speed", speed);
        f("axis", axis);
        f("target", target);
    }
};
ENGINE_COMPONENT(BenchCell);

/// Objects with nothing to do (each with one component that has no per-frame hooks): a frame
/// should cost little more than walking the world's bookkeeping.
void WorldFrameIdleObjects(benchmark::State& state) {
    Engine::World world;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        Engine::Transform* parent = i % 10 == 0 ? nullptr : world.Roots().back()->transform();
        Engine::GameObject* object = world.CreateObject("Idle", parent);
        object->transform()->SetLocalPosition({static_cast<float>(i), 0.0f, 0.0f});
        object->AddComponent<IdleBehaviour>();
    }
    for (auto _ : state) world.Frame(1.0f / 60.0f);
    state.counters["objects"] = static_cast<double>(world.ObjectCount());
}
BENCHMARK(WorldFrameIdleObjects)->Arg(10000)->Unit(benchmark::kMicrosecond);

/// A template of `count` objects: a root, rows of ten, each object with a component whose fields
/// include a reference to another object of the template.
Engine::Json MakeTemplate(int count) {
    Engine::Json root = {{"name", "Root"}, {"id", 0}, {"children", Engine::Json::array()}};
    int made = 1;
    for (int row = 0; made < count; ++row) {
        Engine::Json rowNode = {{"name", "Row"}, {"id", made++}, {"position", {0, row, 0}}, {"children", Engine::Json::array()}};
        for (int column = 0; column < 9 && made < count; ++column, ++made) {
            rowNode["children"].push_back({{"name", "Cell"},
                                           {"id", made},
                                           {"position", {column, 0, 0}},
                                           {"rotation", {{"euler", {0, column * 10, 0}}}},
                                           {"components", {{{"type", "BenchCell"},
                                                            {"speed", column},
                                                            {"axis", {0, 1, 0}},
                                                            {"target", {{"ref", 0}}}}}}});
        }
        root["children"].push_back(std::move(rowNode));
    }
    return root;
}

void InstantiateTemplate(benchmark::State& state) {
    Engine::World world;
    std::vector<Engine::FieldError> errors;
    auto original = Engine::Template::FromJson(MakeTemplate(static_cast<int>(state.range(0))), "benchmark", errors);
    if (!original) {
        state.SkipWithError(errors.empty() ? "template did not load" : errors.front().ToString().c_str());
        return;
    }
    for (auto _ : state) {
        Engine::GameObject* instance = Engine::Instantiate(*original);
        state.PauseTiming();
        world.DestroyImmediate(instance);
        state.ResumeTiming();
    }
    state.counters["objects"] = original->ObjectCount();
}
BENCHMARK(InstantiateTemplate)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
