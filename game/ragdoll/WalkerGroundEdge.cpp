// The walker's ground keeping: its ground is the collider under its hips; a probe ahead of the
// hips finds where that ground ends (nothing within reach below, or something else first, such as
// a wall, a crate or the field beside a platform), and the heading the chest holds turns round
// there, a little each step, or the walker stops walking.

#include <algorithm>
#include <cmath>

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

Engine::Collider* WalkerFkPid::GroundBelow(const glm::vec3& point) const {
    Engine::RaycastHit hit;
    if (!Engine::PhysicsWorld::Of(*world()).Raycast(point, -Math::kUp, hit, settings->groundEdge.maxDrop,
                                                    settings->groundLayerMask))
        return nullptr;
    return hit.collider;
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
    const GroundEdgeSettings& edge = settings->groundEdge;
    const glm::vec3 probe = poses.Position(*hipsBody) + direction * edge.probeAhead;
    if (goalTarget && OutsideGoalField(probe)) return true;
    Engine::Collider* below = GroundBelow(probe);
    return !below || (standingOn && below != standingOn.get());
}

void WalkerFkPid::KeepToGround(float dt) {
    const GroundEdgeSettings& edge = settings->groundEdge;
    if (!edge.enabled) return;
    // Kept from the last step while the hips are over nothing (a stumble, a jump of a platform).
    if (Engine::Collider* under = hips ? GroundBelow(poses.Position(*hips)) : nullptr) standingOn = under;
    edgeHoldTimer = std::max(0.0f, edgeHoldTimer - dt);
    if (turnRemaining > 0.0f) {
        // Turned in small steps: a half turn at once would leave the chest's controller no
        // preferred way round and tip the body over.
        const float step = std::min(turnRemaining, std::max(edge.turnRate, 1.0f) * dt);
        heading = Math::AngleAxis(step, Math::kUp) * heading;
        turnRemaining -= step;
    }
    if (edgeHoldTimer > 0.0f || !EdgeAhead(HeadingDirection())) return;
    if (!edge.turnBack) {
        walkEnabled = false;
        return;
    }
    turnRemaining = 180.0f;
    edgeHoldTimer = edge.turnHoldDuration;
}

}  // namespace PIDRagdoll
