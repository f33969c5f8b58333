// The whole physics step per enemy as the crowd grows: 10, 30, 100 and 160 enemies from the
// shipped templates (two standing for each walker) on a floor in real Bullet. Our step is every
// enemy's `RagdollRoot` step plus the world's frame (the other fixed-step work and the layer's
// simulation), as in RagdollBench. Against it, bare Bullet steps a copy of the same bodies, joints
// and shapes (Bench::BulletMirror) from the same state and with the same forces every step.
// Prints the median step of each, per enemy, and the growth exponent of each total over the
// sweep; ours should grow no faster than bare Bullet's (within 0.03).
// `--crowd N` measures one crowd of N enemies only (no growth figure), for profiling.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "bench/support/BulletMirror.h"
#include "bench/support/Growth.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/ragdoll/EyePupilOrbit.h"
#include "game/ragdoll/RagdollRoot.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCrowds[] = {10, 30, 100, 160};
constexpr int kWarmUpSteps = 50;
constexpr int kMeasuredSteps = 250;
constexpr float kSpacing = 2.5f;

double Microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

struct Crowd {
    int enemies = 0, bodies = 0, joints = 0;
    double oursUs = 0.0, bareUs = 0.0;  ///< median whole step
    double driftUm = 0.0;               ///< mean distance of the bare copy's bodies from ours after a step
};

/// Standing enemies in rows of ten, walkers in rows of ten behind them heading away (+Z).
glm::vec3 Place(int index, int standing) {
    const bool walker = index >= standing;
    const int i = walker ? index - standing : index;
    const float x = kSpacing * (static_cast<float>(i % 10) - 4.5f);
    const float row = kSpacing * static_cast<float>(i / 10);
    return walker ? glm::vec3{x, 0.0f, -15.0f - row} : glm::vec3{x, 0.0f, 5.0f + row};
}

bool Measure(int count, Crowd& crowd) {
    Engine::Random::InitState(7);
    Engine::World world;
    Engine::PhysicsWorld& physics = Engine::PhysicsWorld::Of(world);
    Engine::GameObject* ground = world.CreateObject("Ground");
    ground->SetLayer(6);
    ground->transform()->SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<Engine::BoxCollider>()->SetSize({160.0f, 1.0f, 160.0f});

    auto standingTemplate = Engine::Resources::Load<Engine::Template>("Templates/Enemies/StandingEnemy");
    auto walkingTemplate = Engine::Resources::Load<Engine::Template>("Templates/Enemies/WalkingEnemy");
    if (!standingTemplate || !walkingTemplate) {
        std::fprintf(stderr, "EnemySweepBench: cannot load the enemy templates from %s\n",
                     Engine::Resources::Root().string().c_str());
        return false;
    }
    const int standing = count - count / 3;
    std::vector<Engine::GameObject*> enemies;
    for (int i = 0; i < count; ++i)
        enemies.push_back(Engine::Instantiate(i < standing ? standingTemplate : walkingTemplate, Place(i, standing),
                                              Engine::Math::kIdentity));

    const float dt = world.clock.fixedDeltaTime;
    world.Frame(dt);  // starts every enemy through its root's first step
    // The roots are stepped by hand just before each frame, so that the mirror can take the state
    // and forces they leave; the eyes animate per frame, not per step, and are left out.
    std::vector<PIDRagdoll::RagdollRoot*> roots;
    for (Engine::GameObject* enemy : enemies) {
        auto* root = enemy->GetComponent<PIDRagdoll::RagdollRoot>();
        if (!root) {
            std::fprintf(stderr, "EnemySweepBench: an enemy template has no RagdollRoot\n");
            return false;
        }
        root->SetEnabled(false);
        roots.push_back(root);
        for (auto* eyes : enemy->GetComponentsInChildren<Game::EyePupilOrbit>(true)) eyes->SetEnabled(false);
    }

    Bench::BulletMirror bare(physics.bullet());
    std::vector<double> ours, mirrored;
    for (int step = 0; step < kWarmUpSteps + kMeasuredSteps; ++step) {
        const Clock::time_point start = Clock::now();
        for (PIDRagdoll::RagdollRoot* root : roots) root->FixedUpdate();
        const Clock::duration ragdoll = Clock::now() - start;
        // The copy steps first: its pair filter asks about objects the frame may destroy.
        bare.Sync();
        const Clock::time_point bareStart = Clock::now();
        bare.Step(dt);
        const Clock::time_point frame = Clock::now();
        world.Frame(dt);
        const Clock::time_point frameDone = Clock::now();
        if (step < kWarmUpSteps) continue;
        ours.push_back(Microseconds(ragdoll + (frameDone - frame)));
        mirrored.push_back(Microseconds(frame - bareStart));
        crowd.driftUm += 1e6 * bare.MeanDrift() / kMeasuredSteps;
    }
    crowd.enemies = count;
    crowd.bodies = bare.objectCount() - 1;
    crowd.joints = bare.constraintCount();
    crowd.oursUs = Median(ours);
    crowd.bareUs = Median(mirrored);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> crowds(std::begin(kCrowds), std::end(kCrowds));
    // Other arguments are meant for other benchmarks (bench.sh passes its extra ones to all).
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "--crowd" && std::atoi(argv[i + 1]) > 0) crowds = {std::atoi(argv[++i])};
    Engine::Log::SetPrintLevel(Engine::LogType::Error);
    Engine::PhysicsWorld::LoadProjectSettings();
    std::printf("EnemySweepBench: two standing enemies for each walker, %d steps measured after %d, median step\n",
                kMeasuredSteps, kWarmUpSteps);
    std::vector<double> sizes, oursTotal, bareTotal;
    for (int count : crowds) {
        Crowd crowd;
        if (!Measure(count, crowd)) return 1;
        const double n = static_cast<double>(count);
        std::printf("  %3d enemies (%4d bodies, %4d joints): ours %.1f us per enemy, bare Bullet %.1f us per enemy, "
                    "ratio %.3f (bodies %.2f um apart after a step)\n",
                    count, crowd.bodies, crowd.joints, crowd.oursUs / n, crowd.bareUs / n, crowd.oursUs / crowd.bareUs,
                    crowd.driftUm);
        sizes.push_back(n);
        oursTotal.push_back(crowd.oursUs);
        bareTotal.push_back(crowd.bareUs);
    }
    if (sizes.size() < 2) return 0;
    const double ours = Bench::GrowthExponent(sizes, oursTotal);
    const double bare = Bench::GrowthExponent(sizes, bareTotal);
    std::printf("  enemy growth exponent: ours %.3f, bare Bullet %.3f, difference %.3f (target <= 0.03)\n", ours, bare,
                ours - bare);
    return 0;
}
