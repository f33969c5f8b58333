/*
 * Runs the health check of each listed enemy and latches a single all-dead report. `Awake` can
 * fill the list from the children, `Register` and `Unregister` change it later, and `ManualUpdate`
 * recounts from zero on each call. Once the report is made it returns at once, so enemies
 * registered afterwards are neither checked nor counted.
 */
#include "game/ragdoll/RagdollLevelManager.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/resources/Fields.h"
#include "game/ragdoll/RagdollHealth.h"

namespace PIDRagdoll {

ENGINE_COMPONENT(RagdollLevelManager);

void RagdollLevelManager::Describe(Engine::Fields& f) {
    f("autoFindFromChildren", autoFindFromChildren);
    f("ragdolls", ragdolls);
}

void RagdollLevelManager::Awake() {
    if (autoFindFromChildren) {
        // The children replace the list, so entries assigned by hand are dropped.
        ragdolls.clear();
        for (RagdollHealth* health : gameObject()->GetComponentsInChildren<RagdollHealth>(true))
            ragdolls.emplace_back(health);
    }
    aliveCount = TotalCount();
}

void RagdollLevelManager::ManualUpdate() {
    if (allDead) return;
    int examined = 0;
    int alive = 0;
    for (const auto& health : ragdolls) {
        if (!health) continue;
        health->ManualUpdate();
        ++examined;
        if (health->IsAlive()) ++alive;
    }
    aliveCount = alive;
    // Missing entries are skipped and not taken for dead: a list with nothing left to examine
    // reports nothing.
    if (examined > 0 && alive == 0) {
        // Latched before the events, so a listener that calls back in cannot trigger a second
        // report.
        allDead = true;
        Engine::Log::Info(gameObject(), "[RagdollLevelManager] All ragdolls dead → triggering OnAllDead");
        onAllDead.Invoke();
        AllDeadDetected.Invoke();
    }
}

void RagdollLevelManager::Register(RagdollHealth* rh) {
    if (!rh) return;
    if (std::any_of(ragdolls.begin(), ragdolls.end(), [rh](const auto& entry) { return entry.get() == rh; })) return;
    ragdolls.emplace_back(rh);
}

void RagdollLevelManager::Unregister(RagdollHealth* rh) {
    std::erase_if(ragdolls, [rh](const auto& entry) { return entry.get() == rh; });
}

}  // namespace PIDRagdoll
