/*
 * Places the service hub under this object, starts it with the A/B test entries and ticks it each
 * frame. Until Begin has set `hub`, Update does nothing.
 */
#include "app/ServiceHost.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "services/AdService.h"
#include "services/SystemService.h"

namespace Brakefin {

namespace {
constexpr const char* kHubTemplate = "Norvik/Prefabs/SystemService";
}

bool ServiceHost::Begin() {
    using namespace Norvik::HyperCasual;
    auto hubTemplate = Engine::Resources::Load<Engine::Template>(kHubTemplate);
    if (!hubTemplate) return false;
    Engine::GameObject* object = Engine::Instantiate(*hubTemplate, transform());
    auto* service = object ? object->GetComponent<SystemService>() : nullptr;
    if (!service) {
        Engine::Log::Error(std::string(kHubTemplate) + " has no SystemService component", this);
        return false;
    }
    // Optional, and wired in before ManualStart so that the hub has it when it starts.
    if (auto* ads = object->GetComponent<AdService>()) service->adService = Engine::Ref<IHubAdService>(ads, ads);
    hub = service;
    service->ManualStart(abTests.CreateEntries());
    // Has to follow ManualStart, which draws the groups on a first start.
    abTests.FetchAssigned(service->GetAbTestValueList());
    return true;
}

void ServiceHost::Update() {
    // Unscaled, so slowing or pausing game time does not hold up the services.
    if (hub) hub->ManualUpdate(Engine::Time::unscaledDeltaTime());
}

}  // namespace Brakefin
