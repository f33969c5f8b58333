#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Engine {
class RigidBody;
}

namespace PIDRagdoll {

class RagdollBlowawayDebug;

/// Reports every new contact of its bone whose impulse reaches `impulseThreshold`: a warning in
/// the log and, through `owner`, a "Contact" row of the blow-away CSV. Added to each bone by
/// `RagdollBlowawayDebug`; runs on the engine's contact reports.
class BoneContactLogger final : public Engine::Component {
public:
    float impulseThreshold = 0.5f;            ///< weaker contacts are ignored, N·s
    Engine::Ref<RagdollBlowawayDebug> owner;  ///< writes the CSV rows; none logs only

    void Describe(Engine::Fields& f) override;
    void Awake() override;
    void OnCollisionEnter(const Engine::Collision& collision) override;

private:
    Engine::Ref<Engine::RigidBody> rb;  ///< the rigid body on the same object
};

}  // namespace PIDRagdoll
