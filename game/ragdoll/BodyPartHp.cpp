/*
 * Counts arrow hits against a bone's points and detaches it when they run out. ReceiveHit drives
 * the sequence: it takes a point, lets the controller react, disconnects if needed and then raises
 * Struck. Disconnect chooses between this part and the whole enemy, while DisconnectSelf does the
 * actual detaching for one part.
 */
#include "game/ragdoll/BodyPartHp.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Joint.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Fields.h"
#include "engine/core/ComponentRegistry.h"
#include "game/ragdoll/EyePupilOrbit.h"
#include "game/ragdoll/RagdollController.h"

namespace Game {

ENGINE_COMPONENT(BodyPartHp);

void BodyPartHp::Describe(Engine::Fields& f) {
    f("settings", settings);
    f("disconnectsAll", disconnectsAll);
    f("collapseOnDisconnect", collapseOnDisconnect);
}

void BodyPartHp::Awake() {
    // Without settings a part has a single point, so its first hit disconnects it.
    currentHp = settings ? settings->GetHp(gameObject()->name) : 1;
    cachedEyePupilOrbit = gameObject()->GetComponentInParent<EyePupilOrbit>(true);
    childRenderer = nullptr;
    Engine::Transform* own = transform();
    for (int i = 0; i < own->childCount(); ++i) {
        if (auto* renderer = own->GetChild(i)->gameObject()->GetComponent<Engine::RendererComponent>()) {
            childRenderer = renderer;
            break;
        }
    }
}

IArrowEye* BodyPartHp::StruckEye() const { return GetEyePupilOrbit(); }

PIDRagdoll::RagdollController* BodyPartHp::FindController() const {
    return gameObject()->GetComponentInParent<PIDRagdoll::RagdollController>(true);
}

void BodyPartHp::ReceiveHit(const glm::vec3& contactPoint, float impactSpeed, const glm::vec3& impactDir,
                            Engine::RigidBody* hitRb, bool isChargedShot) {
    // The disconnected check also keeps a part that has run out from going through Disconnect
    // again on later hits.
    if (!enabled() || disconnected) return;
    --currentHp;

    // The reaction comes before the disconnection, which stops the controller driving this part
    // and changes the parent chain that FindController searches.
    if (PIDRagdoll::RagdollController* controller = FindController())
        controller->ReactToHit(impactSpeed, hitRb, contactPoint, impactDir, impactSpeed, isChargedShot);
    if (currentHp <= 0) Disconnect();
    Struck.Invoke(this, contactPoint);
}

void BodyPartHp::Disconnect() {
    disconnected = true;
    if (!disconnectsAll) {
        DisconnectSelf();
        return;
    }
    Engine::GameObject* root = nullptr;
    if (PIDRagdoll::RagdollController* controller = FindController()) {
        root = controller->gameObject();
    } else {
        // With no controller above, the topmost ancestor serves as the enemy's root.
        Engine::Transform* top = transform();
        while (top->parent()) top = top->parent();
        root = top->gameObject();
    }
    // Collected first: disconnecting re-parents parts, which would upset a walk of the tree.
    const std::vector<BodyPartHp*> parts = root->GetComponentsInChildren<BodyPartHp>(false);
    for (BodyPartHp* part : parts) part->DisconnectSelf();
}

void BodyPartHp::DisconnectSelf() {
    disconnected = true;
    // Done before the re-parenting below, since the search for the controller starts from the
    // part's current place in the tree.
    if (PIDRagdoll::RagdollController* controller = FindController()) {
        controller->DisableControl(gameObject());
        if (collapseOnDisconnect) controller->Collapse();
    }

    Engine::Transform* own = transform();
    Engine::Transform* parent = own->parent();
    // Moves up one level: a hand under a forearm under an upper arm becomes a child of the upper
    // arm. A part whose parent is a root becomes a root itself.
    own->SetParent(parent ? parent->parent() : nullptr, true);

    // Only joints on this object are removed; those held by other objects, such as parts further
    // down the limb, are left alone.
    std::vector<Engine::Joint*> joints;
    gameObject()->GetComponents(joints);
    for (Engine::Joint* joint : joints) world()->Destroy(joint);

    if (auto* body = gameObject()->GetComponent<Engine::RigidBody>())
        body->SetConstraints(body->constraints() | Engine::RigidbodyConstraints::FreezeRotation);
}

}  // namespace Game
