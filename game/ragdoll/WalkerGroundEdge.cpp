// The walker's ground keeping: its ground is the collider under its hips; a probe ahead of the
// hips finds where that ground ends (nothing within reach below, or something else first, such as
// a wall, a crate or the field beside a platform), and the heading the chest holds turns round
// there, a little each step, or the walker stops walking.

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/ragdoll/WalkerFkPid.h"

namespace PIDRagdoll {

namespace Math = Engine::Math;

glm::vec3 WalkerFkPid::HeadingDirection() const {
    glm::vec3 forward = heading * Math::kForward;
    forward.y = 0.0f;
    return glm::dot(forward, forward) > 1e-4f ? Math::Normalize(forward) : hipsInitialForwardXZ;
}

Engine::PhysicsWorld::RayProbe WalkerFkPid::DropProbe(const glm::vec3& point) const {
    Engine::PhysicsWorld::RayProbe probe;
    probe.ray = {point, -Math::kUp};
    probe.maxDistance = settings->groundEdge.maxDrop;
    return probe;
}

bool WalkerFkPid::EndsGround(const Engine::Collider* below) const {
    return !below || (standingOn && below != standingOn.get());
}

bool WalkerFkPid::OutsideGoalField(const glm::vec3& point) const {
    const GroundEdgeSettings& edge = settings->groundEdge;
    const Engine::Transform* goal = goalTarget->transform();
    glm::vec3 fromGoal = point - goal->position();
    fromGoal.y = 0.0f;
    const float distance = glm::length(fromGoal);
    if (edge.goalKeepAway > 0.0f && distance < edge.goalKeepAway) return true;
    if (edge.goalFieldAngle <= 0.0f || distance < 1e-3f) return false;
    glm::vec3 forward = goal->forward();
    forward.y = 0.0f;
    if (glm::dot(forward, forward) < 1e-4f) return false;
    const float cosine = glm::dot(fromGoal / distance, Math::Normalize(forward));
    return cosine < std::cos(edge.goalFieldAngle * Math::kDeg2Rad);
}

bool WalkerFkPid::EdgeAhead(const glm::vec3& direction) const {
    const Engine::RigidBody* hipsBody = hips.get();
    if (!hipsBody || !settings) return false;
    const glm::vec3 point = poses.Position(*hipsBody) + direction * settings->groundEdge.probeAhead;
    if (goalTarget && OutsideGoalField(point)) return true;
    Engine::PhysicsWorld::RayProbe below = DropProbe(point);
    Engine::PhysicsWorld::Of(*world()).RaycastEach(std::span(&below, 1), settings->groundLayerMask);
    return EndsGround(below.found ? below.hit.collider : nullptr);
}

void WalkerFkPid::ProbeGround(float dt, bool pivotIsLeft) {
    const GroundEdgeSettings& edge = settings->groundEdge;
    const Engine::RigidBody* hipsBody = hips.get();
    const bool keeping = edge.enabled && hipsBody;
    if (edge.enabled) {
        // Neither the hold nor the turn depends on what the probes find; the probe ahead goes
        // along the heading as turned.
        edgeHoldTimer = std::max(0.0f, edgeHoldTimer - dt);
        if (turnRemaining > 0.0f) {
            // Turned in small steps: a half turn at once would leave the chest's controller no
            // preferred way round and tip the body over.
            const float step = std::min(turnRemaining, std::max(edge.turnRate, 1.0f) * dt);
            heading = Math::AngleAxis(step, Math::kUp) * heading;
            turnRemaining -= step;
        }
    }
    std::array<Engine::PhysicsWorld::RayProbe, 4> probes;
    std::size_t count = 0;
    auto add = [&](const Engine::PhysicsWorld::RayProbe& probe) {
        probes[count] = probe;
        return &probes[count++];
    };
    const auto* left = FootProbed(true, pivotIsLeft) ? add(GroundingProbe(footL->transform()->position())) : nullptr;
    const auto* right = FootProbed(false, pivotIsLeft) ? add(GroundingProbe(footR->transform()->position())) : nullptr;
    const Engine::PhysicsWorld::RayProbe* under = nullptr;
    const Engine::PhysicsWorld::RayProbe* ahead = nullptr;
    bool outsideField = false;
    if (keeping) {
        const glm::vec3 hipsPosition = poses.Position(*hipsBody);
        under = add(DropProbe(hipsPosition));
        if (edgeHoldTimer <= 0.0f) {
            const glm::vec3 point = hipsPosition + HeadingDirection() * edge.probeAhead;
            outsideField = goalTarget && OutsideGoalField(point);
            if (!outsideField) ahead = add(DropProbe(point));
        }
    }
    if (count > 0)
        Engine::PhysicsWorld::Of(*world()).RaycastEach(std::span(probes.data(), count), settings->groundLayerMask);
    isGroundingL = left && left->found;
    isGroundingR = right && right->found;
    if (!keeping) return;
    // Kept from the last step while the hips are over nothing (a stumble, a jump of a platform).
    if (under->found && under->hit.collider) standingOn = under->hit.collider;
    if (edgeHoldTimer > 0.0f || !(outsideField || EndsGround(ahead->found ? ahead->hit.collider : nullptr))) return;
    if (!edge.turnBack) {
        walkEnabled = false;
        return;
    }
    turnRemaining = 180.0f;
    edgeHoldTimer = edge.turnHoldDuration;
}

}  // namespace PIDRagdoll
