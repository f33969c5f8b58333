/*
 * Turns a click into a reload request to whichever component on the assigned object implements
 * ILevelReloadRequester.
 */
#include "game/flow/ReloadButton.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/resources/Fields.h"

namespace Game {

ENGINE_COMPONENT(ReloadButton);

namespace {

ILevelReloadRequester* FindRequester(Engine::GameObject* object) {
    if (!object) return nullptr;
    // The first match in component order wins. Casting to the interface keeps the button
    // independent of the concrete driver class.
    for (const auto& component : object->Components())
        if (auto* requester = dynamic_cast<ILevelReloadRequester*>(component.get())) return requester;
    return nullptr;
}

}  // namespace

void ReloadButton::OnPointerClick(Engine::PointerEventData&) {
    ILevelReloadRequester* requester = FindRequester(main.get());
    if (!requester) {
        Engine::Log::Warning(this, "[ReloadButton] Main が未アサインです。");
        return;
    }
    requester->RequestReload();
}

void ReloadButton::Describe(Engine::Fields& f) { f("main", main); }

}  // namespace Game
