#include "app/ServiceHost.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "services/AdService.h"
#include "services/AdjustWrapper.h"
#include "services/SystemService.h"

namespace Brakefin {

void ServiceHost::Begin() {
    using namespace Norvik::HyperCasual;
    Engine::GameObject* object = gameObject();
    auto* service = object->AddComponent<SystemService>();
    service->adjust = object->AddComponent<AdjustWrapper>();
    auto* ads = object->AddComponent<AdService>();
    service->adService = Engine::Ref<IHubAdService>(ads, ads);
    hub = service;
    service->ManualStart(abTests.CreateEntries());
    abTests.FetchAssigned(service->GetAbTestValueList());
}

void ServiceHost::Update() {
    if (hub) hub->ManualUpdate(Engine::Time::unscaledDeltaTime());
}

}  // namespace Brakefin
