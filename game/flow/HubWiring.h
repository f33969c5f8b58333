#pragma once

namespace Norvik::HyperCasual {
class SystemService;
}

namespace Game {

/// Links the services that hang from the hub and are not part of its serialised settings (the
/// ad service, the sound manager, the hidden tap code) to the ones placed in the scene: the ad
/// service on the hub's own object, the others anywhere in the scene. Links already set stay.
void WireHubServices(Norvik::HyperCasual::SystemService& hub);

}  // namespace Game
