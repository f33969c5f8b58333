// BowScenario: the bow, one enemy, a voxel wall and a cannon, played headless by a scripted
// finger through the event system until the enemy is dead. Prints what happened and a summary;
// exit status 0 when the enemy died without the level failing, 1 otherwise.

#include <cstdio>

#include "bench/BowScenario.h"
#include "engine/core/Log.h"

int main() {
    Engine::Log::SetPrintLevel(Engine::LogType::Warning);
    BowScenario::Scenario scenario;
    if (!scenario.Error().empty()) {
        std::fprintf(stderr, "BowScenario: %s\n", scenario.Error().c_str());
        return 1;
    }
    std::printf("BowScenario: the bow against a gunner behind a plank wall, its cannon firing at the bow\n");
    const BowScenario::Outcome o = scenario.Play({}, stdout);
    std::printf("shots %d, hit points taken %d, body parts loose %d of %d, voxels broken %d of %d, cannon bullets %d%s\n",
                o.shots, o.hitPointsTaken, o.partsDisconnected, o.partCount, o.voxelsBroken, o.voxelCount, o.bulletsFired,
                o.cannonExploded ? " (the cannon exploded)" : "");
    if (o.enemyDead)
        std::printf("the enemy died at %.2f s (%s); level %s; %.2f s simulated\n", o.deathTime, o.deathReason.c_str(),
                    o.levelFailed ? "failed" : o.levelCleared ? "cleared" : "still running", o.simulatedSeconds);
    else
        std::printf("the enemy is still alive after %.2f s simulated%s\n", o.simulatedSeconds, o.levelFailed ? "; the level failed" : "");
    return o.Succeeded() ? 0 : 1;
}
