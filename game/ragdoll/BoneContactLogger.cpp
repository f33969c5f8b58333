/*
 * Reports hard physics contacts of one bone. Each collision start is filtered by impulse, turned
 * into an estimated speed change, and written to the log and, when an owner is set, to that
 * owner's CSV as well.
 */
#include "game/ragdoll/BoneContactLogger.h"

#include <algorithm>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/RigidBody.h"
#include "engine/resources/Fields.h"
#include "game/ragdoll/RagdollBlowawayDebug.h"

namespace PIDRagdoll {

ENGINE_COMPONENT(BoneContactLogger);

using Engine::FormatFixed;

void BoneContactLogger::Describe(Engine::Fields& f) {
    f("impulseThreshold", impulseThreshold);
    f("owner", owner);
}

void BoneContactLogger::Awake() { rb = GetComponent<Engine::RigidBody>(); }

void BoneContactLogger::OnCollisionEnter(const Engine::Collision& collision) {
    const float impulse = glm::length(collision.impulse);
    // An impulse equal to the threshold is still reported.
    if (impulse < impulseThreshold) return;
    const float mass = rb ? rb->mass() : 1.0f;
    // Impulse divided by mass is the change in speed: 10 on a 2 kg bone gives 5 m/s. The floor
    // prevents division by zero, and a bone without a body counts as mass 1.
    const float deltaV = impulse / std::max(mass, 1e-4f);
    const double time = Engine::Time::fixedTime();
    const std::string& self = gameObject()->name;
    // The name and the layer stay empty when the collision carries no collider or object.
    const std::string other = collision.collider ? collision.collider->gameObject()->name : std::string();
    const std::string layer = collision.gameObject ? Engine::LayerMask::LayerToName(collision.gameObject->layer()) : std::string();
    Engine::Log::Warning(gameObject(), "[BlowAwayDbg] t=" + FormatFixed(time, 3) + " 物理接触 " + self + " ← " + other +
                                           " (layer=" + layer + ") impulse=" + FormatFixed(impulse, 2) +
                                           " Δv≈" + FormatFixed(deltaV, 2) + "m/s");
    if (owner)
        owner->WriteCsvLinePublic(time, "Contact", self, deltaV,
                                  "from=" + other + " layer=" + layer + " impulse=" + FormatFixed(impulse, 2));
}

}  // namespace PIDRagdoll
