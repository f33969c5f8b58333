#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/UiEvent.h"

namespace PIDRagdoll {

class RagdollHealth;

/// Counts a level's living enemies once per frame and reports, once, when none is left alive.
class RagdollLevelManager final : public Engine::Component {
public:
    // Settings
    bool autoFindFromChildren = true;  ///< collect every enemy below this object when created
    std::vector<Engine::Ref<RagdollHealth>> ragdolls;

    Engine::UiEvent<> onAllDead;        ///< raised once when all are dead
    Engine::UiEvent<> AllDeadDetected;  ///< raised once, after `onAllDead`

    void Describe(Engine::Fields& f) override;
    void Awake() override;

    /// Checks every listed enemy; called by the level once per frame.
    void ManualUpdate();

    bool AllDead() const { return allDead; }
    int AliveCount() const { return aliveCount; }
    /// Listed enemies, destroyed ones included.
    int TotalCount() const { return static_cast<int>(ragdolls.size()); }

    /// Adds `rh` when present and not yet listed.
    void Register(RagdollHealth* rh);
    void Unregister(RagdollHealth* rh);

private:
    bool allDead = false;
    int aliveCount = 0;
};

}  // namespace PIDRagdoll
