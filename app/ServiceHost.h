#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/flow/AbTests.h"

namespace Norvik::HyperCasual {
class SystemService;
}

namespace Brakefin {

/// Runs the service layer for the demo scene until the game's own driver owns it: places the hub
/// from its template (with its attribution and ad services), starts it with the game's A/B tests
/// (so the first start draws and stores the groups) and ticks it every frame.
class ServiceHost final : public Engine::Component {
public:
    /// False (with the error logged) when the hub's template cannot be placed.
    bool Begin();
    void Update() override;

    Norvik::HyperCasual::SystemService* Hub() const { return hub.get(); }
    const Game::AbTests& Tests() const { return abTests; }

private:
    Engine::Ref<Norvik::HyperCasual::SystemService> hub;
    Game::AbTests abTests;
};

}  // namespace Brakefin
