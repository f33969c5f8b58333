/*
 * Fills the hub's service links that are still empty and leaves those already set alone.
 */
#include "game/flow/HubWiring.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "services/AdService.h"
#include "services/HiddenCommand.h"
#include "services/SoundManager.h"
#include "services/SystemService.h"

namespace Game {

namespace {

template <class Interface, class Service>
void LinkIfUnset(Engine::Ref<Interface>& link, Service* service) {
    if (!link && service) link = Engine::Ref<Interface>(service, service);
}

}  // namespace

void WireHubServices(Norvik::HyperCasual::SystemService& hub) {
    // The ad service must sit on the hub's own object; the other two are searched for by type. One
    // not found leaves its link empty.
    LinkIfUnset(hub.adService, hub.gameObject()->GetComponent<Norvik::HyperCasual::AdService>());
    LinkIfUnset(hub.soundManager, Engine::FindObjectOfType<Norvik::SoundManager>());
    LinkIfUnset(hub.hiddenCommand, Engine::FindObjectOfType<Norvik::HiddenCommand>());
}

}  // namespace Game
