/*
 * Holds the alive flag of one enemy and turns it off once. `Awake` fills in references that were
 * left empty; `ManualUpdate` tests the lost parts first and the hips' height second. Both rules
 * and `Kill` end in `Die`, whose guard on `isAlive` keeps the log line and the events from
 * repeating.
 */
#include "game/ragdoll/RagdollHealth.h"

#include <algorithm>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/RigidBody.h"
#include "engine/resources/Fields.h"
#include "game/ragdoll/BodyPartHp.h"
#include "game/ragdoll/RagdollController.h"

namespace PIDRagdoll {

ENGINE_COMPONENT(RagdollHealth);

void RagdollHealth::Describe(Engine::Fields& f) {
    f("hips", hips);
    f("bodyParts", bodyParts);
    f("useHeightCheck", useHeightCheck);
    f("deathHeightThreshold", deathHeightThreshold);
    f("useAllDisconnectedCheck", useAllDisconnectedCheck);
}

void RagdollHealth::Awake() {
    // The search by name runs only when a controller is found, and takes the first match. Without
    // one `hips` stays empty and the height rule is skipped.
    if (!hips && gameObject()->GetComponentInChildren<RagdollController>(false)) {
        for (Engine::RigidBody* body : gameObject()->GetComponentsInChildren<Engine::RigidBody>(false)) {
            if (body->gameObject()->name == "Hips") {
                hips = body;
                break;
            }
        }
    }
    if (bodyParts.empty()) {
        for (Game::BodyPartHp* part : gameObject()->GetComponentsInChildren<Game::BodyPartHp>(false))
            bodyParts.emplace_back(part);
    }
}

void RagdollHealth::ManualUpdate() {
    if (!isAlive) return;
    // `all_of` is true for an empty list, so without the `empty` test an enemy with no parts would
    // die on its first check. A part whose reference is gone counts as lost.
    if (useAllDisconnectedCheck && !bodyParts.empty() &&
        std::all_of(bodyParts.begin(), bodyParts.end(), [](const auto& part) { return !part || !part->IsAlive(); })) {
        Die("AllBodyPartsDisconnected");
        return;
    }
    if (useHeightCheck && hips && hips->transform()->position().y < deathHeightThreshold) Die("BelowDeathHeight");
}

void RagdollHealth::Kill(std::string_view reason) { Die(reason); }

void RagdollHealth::Die(std::string_view reason) {
    if (!isAlive) return;
    // Flag and reason are set before the events, so listeners already see the death, and one that
    // calls `Kill` stops at the guard above.
    isAlive = false;
    deathReason = reason;
    Engine::Log::Info(gameObject(), "[RagdollHealth] " + gameObject()->name + " died (" + std::string(reason) + ")");
    onDeath.Invoke();
    Died.Invoke(this);
}

}  // namespace PIDRagdoll
