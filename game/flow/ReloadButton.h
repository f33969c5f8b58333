#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerEvents.h"

namespace Game {

/// What the reload button asks to abandon the current attempt; the game driver implements it.
class ILevelReloadRequester {
public:
    virtual ~ILevelReloadRequester() = default;
    virtual void RequestReload() = 0;
};

/// A button that abandons the current attempt and reloads the level.
class ReloadButton final : public Engine::Component, public Engine::IPointerClickHandler {
public:
    // Settings
    Engine::Ref<Engine::GameObject> main;  ///< the object carrying the game driver

    void OnPointerClick(Engine::PointerEventData& eventData) override;

    void Describe(Engine::Fields& f) override;
};

}  // namespace Game
