/*
 * Builds the hook that subscribes a callback to an enemy's death and hands back the function that
 * cancels it.
 */
#include "game/flow/HazardWiring.h"

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/ragdoll/RagdollHealth.h"

namespace Game {

namespace {

PIDRagdoll::RagdollHealth* HealthOf(Engine::GameObject* enemy) {
    if (!enemy) return nullptr;
    if (auto* health = enemy->GetComponentInParent<PIDRagdoll::RagdollHealth>(true)) return health;
    return enemy->GetComponentInChildren<PIDRagdoll::RagdollHealth>(true);
}

}  // namespace

CannonLauncher::RagdollDeathHook RagdollHealthDeathHook() {
    return [](Engine::GameObject* enemy, std::function<void()> onDied) {
        PIDRagdoll::RagdollHealth* health = HealthOf(enemy);
        // No enemy or no health gives an empty function, which must be tested before it is called.
        if (!health) return std::function<void()>();
        const int id = health->Died.AddListener([onDied = std::move(onDied)](PIDRagdoll::RagdollHealth*) { onDied(); });
        // The cancel function may outlive the health, so it checks this Ref before removing the
        // listener.
        Engine::Ref<PIDRagdoll::RagdollHealth> subscribed(health);
        return std::function<void()>([subscribed, id] {
            if (subscribed) subscribed->Died.RemoveListener(id);
        });
    };
}

}  // namespace Game
