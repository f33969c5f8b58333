// After a step, the simulated bodies' poses go back to their transforms; between steps, the
// interpolated or extrapolated poses of the bodies that ask for them.

#include <algorithm>
#include <cstring>

#include <btBulletDynamicsCommon.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/BodyPose.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace Engine {

using namespace BulletMath;

// What the write-back reads of each body, side by side in body order (parents first). Remade
// whenever bodies join, leave, are re-sorted or rebuilt: debris comes and goes every step of a
// break, so this stays one walk over the bodies.
void PhysicsWorld::BuildWriteOrder() {
    writeOrder.clear();
    writeOrder.reserve(bodies.size());
    writePartsElsewhere.clear();
    for (RigidBody* body : bodies) {
        Transform* t = body->transform();
        const auto first = static_cast<std::uint32_t>(writePartsElsewhere.size());
        for (Collider* part : body->parts)
            if (Transform* pt = part->transform(); pt != t) writePartsElsewhere.push_back({part, pt});
        writeOrder.push_back(
            {body, body->native.get(), t, first, static_cast<std::uint32_t>(writePartsElsewhere.size()) - first});
    }
    writeOrderStale = false;
}

void PhysicsWorld::WriteBack() {
    // A body leaves `bodies` only when unregistered; a body joining it or rebuilt with other parts
    // sets the list stale.
    if (writeOrderStale || writeOrder.size() != bodies.size()) BuildWriteOrder();
    // The components, native bodies and transforms lie scattered over the heap: in a crowd each
    // read would wait on memory, so those of the bodies a few places ahead are fetched early.
    constexpr std::size_t kAhead = 4;
    // Bodies go parents first: a bone below one written already is not marked a second time.
    World::MarkingPass pass(scene);
    for (std::size_t i = 0; i < writeOrder.size(); ++i) {
        if (i + kAhead < writeOrder.size()) {
            const WriteBackEntry& soon = writeOrder[i + kAhead];
            // The lines read below, not the objects' first ones.
            __builtin_prefetch(&soon.body->inWorld);
            __builtin_prefetch(&soon.body->currentRotation);
            __builtin_prefetch(&soon.body->steppedAt, 1);
            __builtin_prefetch(&soon.native->getWorldTransform());
            __builtin_prefetch(&soon.native->getLinearVelocity());
            soon.transform->Prefetch();
        }
        const WriteBackEntry& entry = writeOrder[i];
        RigidBody* body = entry.body;
        if (!body->inWorld || body->heldStatic) continue;
        btRigidBody* native = entry.native;
        bool moved = body->movedThisStep;
        body->movedThisStep = false;
        if (body->kinematic ? !moved : !native->isActive()) {
            body->previousPosition = body->currentPosition;
            body->previousRotation = body->currentRotation;
            continue;
        }
        Pose principal{body->principalPosition, body->principalRotation};
        const btTransform& frame = native->getWorldTransform();
        if (!IsFinite(frame) || !IsFinite(ToGlm(native->getLinearVelocity())) ||
            !IsFinite(ToGlm(native->getAngularVelocity()))) {
            Log::Warning(body->gameObject(), "[Physics] the body of '" + body->gameObject()->name +
                                                 "' left the finite range; it is put back at its last pose, at rest");
            btTransform kept = ToBt(Pose{body->currentPosition, body->currentRotation} * principal);
            native->setWorldTransform(kept);
            native->setInterpolationWorldTransform(kept);
            body->steppedAt = 0;
            native->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
            native->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
            continue;
        }
        // The body's own pose getters, worked out here once from the frame's one conversion to a
        // quaternion, by the same expressions: the ragdoll drives read them for every bone.
        const glm::quat frameRotation = ToGlm(frame.getRotation());
        const glm::quat objectRotation = ObjectRotation(frameRotation, principal.rotation);
        body->steppedRotation = glm::normalize(objectRotation);
        body->steppedPosition = ToGlm(frame.getOrigin()) - objectRotation * principal.position;
        body->steppedAt = poseEpoch;
        // Most bodies are one centred collider: their object frame is the centre-of-mass frame.
        bool centred = principal.position == glm::vec3(0.0f) && principal.rotation == glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        // ToPose(frame); the object rotation is most often the frame's own, bit for bit.
        const bool same = std::memcmp(&objectRotation, &frameRotation, sizeof frameRotation) == 0;
        const Pose frameAsPose{ToGlm(frame.getOrigin()), same ? body->steppedRotation : glm::normalize(frameRotation)};
        Pose object = centred ? frameAsPose : frameAsPose * Inverse(principal);
        // An awake body the step left where it was (held by its constraints, or about to fall
        // asleep) keeps its transform and its objects unmarked, unless the transform shows
        // another pose (interpolated towards the last move, or extrapolated).
        const bool still = object.position == body->currentPosition && object.rotation == body->currentRotation;
        const bool shownAtRest = body->interpolationMode == RigidbodyInterpolation::None ||
                                 (body->interpolationMode == RigidbodyInterpolation::Interpolate &&
                                  body->previousPosition == body->currentPosition &&
                                  body->previousRotation == body->currentRotation);
        body->previousPosition = body->currentPosition;
        body->previousRotation = body->currentRotation;
        if (still && shownAtRest) continue;
        body->currentPosition = object.position;
        body->currentRotation = object.rotation;
        Transform* t = entry.transform;
        t->SetPositionAndRotation(object.position, object.rotation);
        body->syncedStamp = t->changeStamp();
        // A part on the body's own transform is in sync with it: the sync compares the body's stamp.
        // The others' transforms are kept in the list: reaching them through their objects would
        // cost two more fetches from memory per part.
        for (std::uint32_t k = 0; k < entry.partsElsewhere; ++k) {
            const PartElsewhere& other = writePartsElsewhere[entry.firstPartElsewhere + k];
            other.part->syncedStamp = other.transform->changeStamp();
        }
    }
}

void PhysicsWorld::Animate(float, float) {
    if (!World::HasCurrent()) return;
    const Clock& clock = World::Current().clock;
    if (!(clock.fixedDeltaTime > 0.0f)) return;
    float alpha = static_cast<float>((clock.time - clock.fixedTime) / clock.fixedDeltaTime);
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    World::MarkingPass pass(scene);
    for (RigidBody* body : bodies) {
        if (!body->inWorld || body->interpolationMode == RigidbodyInterpolation::None || body->heldStatic) continue;
        if (body->currentPosition == body->previousPosition && body->currentRotation == body->previousRotation &&
            body->interpolationMode == RigidbodyInterpolation::Interpolate)
            continue;
        Pose shown;
        if (body->interpolationMode == RigidbodyInterpolation::Interpolate) {
            shown.position = glm::mix(body->previousPosition, body->currentPosition, alpha);
            shown.rotation = glm::slerp(body->previousRotation, body->currentRotation, alpha);
        } else {
            if (body->kinematic) continue;
            // Asleep it stays where it rests: shown there once, it needs no more writes.
            const bool asleep = !body->native->isActive();
            if (asleep && body->shownAsleep) continue;
            body->shownAsleep = asleep;
            float ahead = alpha * clock.fixedDeltaTime;
            glm::vec3 spin = ToGlm(body->native->getAngularVelocity());
            float angle = glm::length(spin) * ahead;
            glm::quat turn = angle > 1e-6f ? glm::angleAxis(angle, glm::normalize(spin)) : glm::quat(1, 0, 0, 0);
            shown.position = body->currentPosition + ToGlm(body->native->getLinearVelocity()) * ahead;
            shown.rotation = glm::normalize(turn * body->currentRotation);
        }
        Transform* t = body->transform();
        t->SetPositionAndRotation(shown.position, shown.rotation);
        body->syncedStamp = t->changeStamp();
        for (Collider* part : body->parts) part->syncedStamp = part->transform()->changeStamp();
    }
}

}  // namespace Engine
