#pragma once

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/UiEvent.h"
#include "game/arrows/ArrowTargets.h"
#include "game/ragdoll/BodyPartHpSettings.h"

namespace Engine {
class RendererComponent;
class RigidBody;
}  // namespace Engine

namespace PIDRagdoll {
class RagdollController;
}

namespace Game {

class EyePupilOrbit;

/// The hit points of one ragdoll bone. Every arrow hit costs one point and makes the enemy react;
/// when the points run out the part comes loose: its joints go, it leaves its parent bone and the
/// controller stops driving it. A kill zone (`disconnectsAll`) looses every part of the enemy.
class BodyPartHp final : public Engine::Component, public IArrowBodyPart {
public:
    // Settings
    std::shared_ptr<const BodyPartHpSettings> settings;   ///< starting points by object name; may be empty
    bool disconnectsAll = false;        ///< emptying this part disconnects the whole enemy
    bool collapseOnDisconnect = false;  ///< disconnecting this part collapses the ragdoll

    /// Raised after every hit this part takes (once its points and any disconnection are settled),
    /// with the contact point; the hit effects listen to it.
    Engine::UiEvent<BodyPartHp*, glm::vec3> Struck;

    void Describe(Engine::Fields& f) override;
    void Awake() override;

    /// One arrow hit on this part (ignored while disabled or once disconnected).
    void ReceiveHit(const glm::vec3& contactPoint, float impactSpeed, const glm::vec3& impactDir,
                    Engine::RigidBody* hitRb, bool isChargedShot) override;
    /// Disconnects this part now; again on an already loose part it moves it one more level up.
    void DisconnectSelf();

    bool IsAlive() const { return !disconnected; }
    std::int32_t CurrentHp() const { return currentHp; }
    /// The renderer of the first direct child that has one (a stuck arrow follows it); may be null.
    Engine::RendererComponent* ChildRenderer() const override { return childRenderer.get(); }
    /// The enemy's eye controller, found once at creation; may be null.
    EyePupilOrbit* GetEyePupilOrbit() const { return cachedEyePupilOrbit.get(); }
    IArrowEye* StruckEye() const override;

private:
    PIDRagdoll::RagdollController* FindController() const;
    /// This part's points ran out: it comes loose, or with `disconnectsAll` the whole enemy does.
    void Disconnect();

    std::int32_t currentHp = 1;
    bool disconnected = false;
    Engine::Ref<Engine::RendererComponent> childRenderer;
    Engine::Ref<EyePupilOrbit> cachedEyePupilOrbit;
};

}  // namespace Game
