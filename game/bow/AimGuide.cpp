/*
 * Predicts an arrow's path by stepping the flight model and sweeping a sphere along each segment
 * until something stops it. Show rebuilds the path and the hit from scratch on every call, and the
 * line renderer only displays the result, so the points are available without one.
 */
#include "game/bow/AimGuide.h"

#include <array>
#include <cstdint>

#include "engine/core/ComponentRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/LineRenderer.h"
#include "engine/resources/Fields.h"
#include "game/arrows/ArrowFlight.h"

namespace Game {

ENGINE_COMPONENT(AimGuide);

void AimGuide::Describe(Engine::Fields& f) { f("line", line)("maxPathLength", maxPathLength); }

Engine::LayerMask AimGuide::StoppingLayers(Engine::LayerMask arrowLayers) {
    const Engine::PhysicsWorld& physics = Engine::PhysicsWorld::Current();
    Engine::LayerMask mask;
    for (int layer = 0; layer < Engine::kLayerCount; ++layer) {
        for (int own = 0; own < Engine::kLayerCount; ++own) {
            // One colliding arrow layer is enough to stop the arc, so a layer is left out only
            // when every arrow layer ignores it.
            if (!arrowLayers.Contains(own) || physics.GetIgnoreLayerCollision(own, layer)) continue;
            mask |= Engine::LayerMask::Of(layer);
            break;
        }
    }
    return mask;
}

void AimGuide::Show(const ArrowFlight& flight, const glm::vec3& position, const glm::quat& rotation,
                    const glm::vec3& velocity, Engine::LayerMask arrowLayers) {
    const Engine::LayerMask mask = StoppingLayers(arrowLayers);
    std::array<Engine::RaycastHit, 1> hit;
    points.clear();
    hitCollider = nullptr;
    ArrowFlight::Point arrow = flight.Launch(position, rotation, velocity);
    points.push_back(flight.Tip(arrow));
    float travelled = 0.0f;
    // The length is tested before a step, so the last segment may overshoot: with a limit of 30, a
    // path at 29.9 still takes a full step of 0.5 and ends at 30.4.
    for (int step = 0, steps = flight.LifeSteps(); step < steps && travelled < maxPathLength; ++step) {
        flight.Step(arrow);
        const glm::vec3 from = points.back(), to = flight.Tip(arrow);
        const float length = glm::distance(from, to);
        // A tiny step adds no point, so the next segment starts from the same place and includes
        // the skipped movement; it also avoids dividing by almost zero.
        if (length <= 1e-5f) continue;
        const glm::vec3 direction = (to - from) / length;
        // The tip's own sweep, step by step as the flying arrow makes it; triggers never stop it.
        if (Engine::Physics::SphereCastNonAlloc(from, flight.sweepRadius, direction, hit, length, mask,
                                                Engine::QueryTriggerInteraction::Ignore) > 0) {
            hitCollider = hit[0].collider;
            // The hit distance is how far the sphere's centre travelled, so the arc ends at the
            // centre on contact, not on the surface.
            points.push_back(from + direction * hit[0].distance);
            break;
        }
        points.push_back(to);
        travelled += length;
    }
    shown = true;
    if (line) {
        line->SetPositions(points);
        line->SetEnabled(true);
    }
}

void AimGuide::Hide() {
    // The points and the hit collider keep their last values; only the flag and the line change.
    shown = false;
    if (line) line->SetEnabled(false);
}

}  // namespace Game
