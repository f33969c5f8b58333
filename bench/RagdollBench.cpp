// A level's worth of enemies from the shipped templates (20 standing, 10 walking) on a floor in
// real Bullet, 500 physics steps. Timed per step: the ragdoll code alone (every enemy's
// `RagdollRoot` step: controller, walker, spin guard, yaw oscillator) and the whole physics step
// (the ragdoll code, the other fixed-step work and the simulation). The roots are disabled and
// stepped by hand just before each frame, in the place of the engine's own call, so the
// simulation is the one the game runs; the eyes, which animate per frame rather than per step,
// are switched off so that the frame holds nothing but the step. Heap allocations are counted for
// both; inside the ragdoll code they must stay 0, and its share of the step should stay under 5 %.
// `--crowd N` runs N enemies instead (two standing for each walker), to see whether the cost per
// enemy stays flat as the crowd grows.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench/CountingAllocator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/ragdoll/EyePupilOrbit.h"
#include "game/ragdoll/RagdollRoot.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCrowd = 30;
constexpr int kSteps = 500;

double Microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Summary {
    double mean = 0.0, median = 0.0, p95 = 0.0, max = 0.0;
};

Summary Summarise(std::vector<double> samples) {
    Summary s;
    if (samples.empty()) return s;
    std::sort(samples.begin(), samples.end());
    for (double v : samples) s.mean += v;
    s.mean /= static_cast<double>(samples.size());
    s.median = samples[samples.size() / 2];
    s.p95 = samples[samples.size() * 95 / 100];
    s.max = samples.back();
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    int crowd = kCrowd;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "--crowd" && std::atoi(argv[i + 1]) > 0) crowd = std::atoi(argv[++i]);
    const int walkingCount = crowd / 3;
    const int standingCount = crowd - walkingCount;
    Engine::Log::SetPrintLevel(Engine::LogType::Error);
    Engine::PhysicsWorld::LoadProjectSettings();
    Engine::Random::InitState(7);
    Engine::World world;
    Engine::PhysicsWorld::Of(world);
    Engine::GameObject* ground = world.CreateObject("Ground");
    ground->SetLayer(6);
    ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<Engine::BoxCollider>()->SetSize({80.0f, 1.0f, 80.0f});

    auto standing = Engine::Resources::Load<Engine::Template>("Templates/Enemies/StandingEnemy");
    auto walking = Engine::Resources::Load<Engine::Template>("Templates/Enemies/WalkingEnemy");
    if (!standing || !walking) {
        std::fprintf(stderr, "RagdollBench: cannot load the enemy templates from %s\n",
                     Engine::Resources::Root().string().c_str());
        return 1;
    }
    std::vector<Engine::GameObject*> enemies;
    // Standing ones in a block (5 × 4 for the usual level), walkers in rows of ten behind it
    // heading away (+Z), 2.5 m apart.
    int columns = 5;
    while (columns * columns < standingCount) ++columns;
    for (int i = 0; i < standingCount; ++i) {
        glm::vec3 at{-5.0f + 2.5f * static_cast<float>(i % columns), 0.0f,
                     5.0f + 2.5f * static_cast<float>(i / columns)};
        enemies.push_back(Engine::Instantiate(standing, at, Engine::Math::kIdentity));
    }
    for (int i = 0; i < walkingCount; ++i) {
        glm::vec3 at{-11.25f + 2.5f * static_cast<float>(i % 10), 0.0f, -15.0f - 2.5f * static_cast<float>(i / 10)};
        enemies.push_back(Engine::Instantiate(walking, at, Engine::Math::kIdentity));
    }

    const float dt = world.clock.fixedDeltaTime;
    world.Frame(dt);   // starts every enemy through its root's first step
    std::vector<PIDRagdoll::RagdollRoot*> roots;
    for (Engine::GameObject* enemy : enemies) {
        if (auto* root = enemy->GetComponent<PIDRagdoll::RagdollRoot>()) {
            root->SetEnabled(false);
            roots.push_back(root);
        }
        for (auto* eyes : enemy->GetComponentsInChildren<Game::EyePupilOrbit>(true)) eyes->SetEnabled(false);
    }
    if (roots.size() != enemies.size()) {
        std::fprintf(stderr, "RagdollBench: an enemy template has no RagdollRoot\n");
        return 1;
    }
    int bodies = 0;
    for (Engine::GameObject* enemy : enemies)
        bodies += static_cast<int>(enemy->GetComponentsInChildren<Engine::RigidBody>(true).size());

    std::vector<double> ragdollUs, wholeUs;
    ragdollUs.reserve(kSteps);
    wholeUs.reserve(kSteps);
    double standingUs = 0.0, walkingUs = 0.0;
    long ragdollAllocations = 0, wholeAllocations = 0;
    for (int step = 0; step < kSteps; ++step) {
        const long beforeRagdoll = allocations.load(std::memory_order_relaxed);
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < standingCount; ++i) roots[static_cast<std::size_t>(i)]->FixedUpdate();
        const Clock::time_point standingDone = Clock::now();
        for (auto i = static_cast<std::size_t>(standingCount); i < roots.size(); ++i) roots[i]->FixedUpdate();
        const Clock::time_point ragdollDone = Clock::now();
        const long afterRagdoll = allocations.load(std::memory_order_relaxed);
        world.Frame(dt);
        const Clock::time_point frameDone = Clock::now();
        ragdollAllocations += afterRagdoll - beforeRagdoll;
        wholeAllocations += allocations.load(std::memory_order_relaxed) - beforeRagdoll;
        standingUs += Microseconds(standingDone - start);
        walkingUs += Microseconds(ragdollDone - standingDone);
        ragdollUs.push_back(Microseconds(ragdollDone - start));
        wholeUs.push_back(Microseconds(frameDone - start));
    }

    int upright = 0;
    float walkedMin = 1e9f, walkedMax = -1e9f;
    for (std::size_t i = 0; i < enemies.size(); ++i) {
        Engine::Transform* hips = enemies[i]->transform()->Find("Hips");
        if (!hips) continue;
        if (hips->position().y > 0.6f) ++upright;
        if (static_cast<int>(i) >= standingCount) {
            float walked = hips->position().z + 15.0f;
            walkedMin = std::min(walkedMin, walked);
            walkedMax = std::max(walkedMax, walked);
        }
    }

    const Summary ragdoll = Summarise(ragdollUs);
    const Summary whole = Summarise(wholeUs);
    const double steps = static_cast<double>(kSteps);
    std::printf("RagdollBench: %d standing + %d walking enemies (%d bodies), %d physics steps of %.0f ms\n", standingCount,
                walkingCount, bodies, kSteps, static_cast<double>(dt) * 1000.0);
    std::printf("  ragdoll code per step: mean %.1f us, median %.1f us, p95 %.1f us, max %.1f us\n", ragdoll.mean,
                ragdoll.median, ragdoll.p95, ragdoll.max);
    std::printf("  per enemy and step: %.2f us standing, %.2f us walking, %.2f us on average\n",
                standingUs / steps / standingCount, walkingUs / steps / std::max(walkingCount, 1),
                (standingUs + walkingUs) / steps / crowd);
    std::printf("  whole physics step: mean %.1f us, median %.1f us, p95 %.1f us, max %.1f us\n", whole.mean,
                whole.median, whole.p95, whole.max);
    std::printf("  ragdoll share of the step: %.2f %% of the mean, %.2f %% of the median (target < 5 %%)\n",
                100.0 * ragdoll.mean / whole.mean, 100.0 * ragdoll.median / whole.median);
    std::printf("  allocations per step: %.2f in the ragdoll code (target 0), %.2f in the whole step\n",
                static_cast<double>(ragdollAllocations) / steps, static_cast<double>(wholeAllocations) / steps);
    std::printf("  after %.0f s: %d of %zu enemies upright, walkers %.1f to %.1f m along their heading\n",
                steps * static_cast<double>(dt), upright, enemies.size(), static_cast<double>(walkedMin),
                static_cast<double>(walkedMax));
    return 0;
}
