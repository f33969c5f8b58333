#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/UiEvent.h"

namespace Engine {
class RigidBody;
}
namespace Game {
class BodyPartHp;
}

namespace PIDRagdoll {

/// Decides when an enemy is dead: every body part cut off, the hips below a death height, or
/// `Kill` from another system. The rules are checked when the level manager asks (once per
/// frame); `Kill` acts at once. Death is announced once and changes nothing in the physics.
class RagdollHealth final : public Engine::Component {
public:
    // Settings
    Engine::Ref<Engine::RigidBody> hips;                   ///< found by name ("Hips") when empty
    std::vector<Engine::Ref<Game::BodyPartHp>> bodyParts;  ///< all parts below when empty
    bool useHeightCheck = true;
    float deathHeightThreshold = -5.0f;  ///< world y below which the hips mean death
    bool useAllDisconnectedCheck = true;

    Engine::UiEvent<> onDeath;            ///< raised on death
    Engine::UiEvent<RagdollHealth*> Died; ///< raised on death, after `onDeath`

    void Describe(Engine::Fields& f) override;
    void Awake() override;

    bool IsAlive() const { return isAlive; }
    /// Why the enemy died ("AllBodyPartsDisconnected", "BelowDeathHeight", `Kill`'s reason); empty while alive.
    const std::string& DeathReason() const { return deathReason; }
    /// One check of the death rules.
    void ManualUpdate();
    /// Kills the enemy now (nothing if it is already dead).
    void Kill(std::string_view reason);

private:
    void Die(std::string_view reason);

    bool isAlive = true;
    std::string deathReason;
};

}  // namespace PIDRagdoll
