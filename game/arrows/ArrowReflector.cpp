/*
 * Turns an arrow's velocity around at a surface and marks the spot with a sound and an effect. The
 * public entry points differ in what they check and where the point and normal come from, but all
 * end in `Reflect`, which does the work and sets the flag that blocks the checked ones until
 * `Activate`.
 */
#include "game/arrows/ArrowReflector.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/LayerFields.h"
#include "engine/physics/RigidBody.h"
#include "engine/resources/Fields.h"
#include "engine/resources/Template.h"
#include "game/arrows/ArrowEffects.h"

namespace Game {

ENGINE_COMPONENT(ArrowReflector);

void ArrowReflector::Describe(Engine::Fields& f) {
    f("reflectLayerMask", reflectLayerMask)("reflectVelocityScale", reflectVelocityScale);
    f("reflectClips", reflectClips)("reflectVolume", reflectVolume);
    f("reflectEffectTemplate", reflectEffectTemplate);
}

bool ArrowReflector::IsReflectLayer(int layer) const {
    return reflectLayerMask.Contains(layer);
}

bool ArrowReflector::TryReflect(const Engine::Collision& collision, Engine::RigidBody* rb,
                                const glm::vec3& incomingVelocity) {
    // The layer is read from the collider's own object, not from its body's, which matches how
    // `Arrow::ClassifyHit` fills `reflectLayer`.
    if (hasReflected || !collision.collider || !IsReflectLayer(collision.collider->gameObject()->layer())) return false;
    return ReflectCore(collision, rb, incomingVelocity);
}

bool ArrowReflector::ForceReflect(const Engine::Collision& collision, Engine::RigidBody* rb,
                                  const glm::vec3& incomingVelocity) {
    if (hasReflected) return false;
    return ReflectCore(collision, rb, incomingVelocity);
}

// The normal is used as given, so it should have unit length, or be zero to keep the direction of
// flight.
bool ArrowReflector::ForceReflectAt(const glm::vec3& point, const glm::vec3& normal, Engine::RigidBody* rb,
                                    const glm::vec3& incomingVelocity) {
    if (hasReflected) return false;
    Reflect(point, normal, rb, incomingVelocity);
    return true;
}

bool ArrowReflector::ReflectCore(const Engine::Collision& collision, Engine::RigidBody* rb,
                                 const glm::vec3& incomingVelocity) {
    // A report without contact points still turns the arrow: it mirrors about a zero normal
    // (keeps its velocity) at its own position rather than missing its one reflection.
    glm::vec3 point = transform()->position();
    glm::vec3 normal{0.0f};
    if (collision.contactCount() > 0) {
        point = collision.GetContact(0).point;
        normal = collision.GetContact(0).normal;
    }
    Reflect(point, normal, rb, incomingVelocity);
    return true;
}

void ArrowReflector::Reflect(const glm::vec3& point, const glm::vec3& normal, Engine::RigidBody* rb,
                             const glm::vec3& incomingVelocity) {
    glm::vec3 v = incomingVelocity;
    // A caller's velocity of about zero is replaced by the body's current one, which may already
    // include the contact response.
    if (glm::dot(v, v) <= 0.0001f && rb) v = rb->velocity();
    // Comes before `SetVelocity`, because a kinematic body does not move by its velocity.
    if (rb && rb->isKinematic()) rb->SetIsKinematic(false);

    // With v = (3, -4, 0), normal (0, 1, 0) and scale 0.5, the dot product is -4, so the mirrored
    // vector is (3, 4, 0) and the result (1.5, 2, 0).
    glm::vec3 reflected = reflectVelocityScale * (v - 2.0f * glm::dot(v, normal) * normal);
    if (rb) rb->SetVelocity(reflected);
    // An arrow left almost without speed keeps its rotation, as there is no direction to face.
    if (glm::dot(reflected, reflected) > 0.0001f)
        transform()->SetRotation(Engine::Math::LookRotation(glm::normalize(reflected)));
    // Set here rather than in the callers, so that a direct call of `ReflectCore` uses up the
    // shot's reflection too.
    hasReflected = true;

    ArrowEffects::PlayRandomClipAt(reflectClips, point, reflectVolume);
    ArrowEffects::SpawnEffectAlong(reflectEffectTemplate, point, normal);
}

}  // namespace Game
