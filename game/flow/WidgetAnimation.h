#pragma once

#include <cmath>

#include "engine/core/Transform.h"

namespace Game {

/// `value` moved towards `target` by the fraction 1 - e^(-speed * dt) of the remaining gap.
inline float ApproachExponentially(float value, float target, float speed, float deltaTime) {
    return value + (target - value) * (1.0f - std::exp(-speed * deltaTime));
}

/// Moves a uniform scale (read from x) towards `target` on all three axes.
inline void ApproachUniformScale(Engine::Transform& transform, float target, float speed, float deltaTime) {
    const float scale = ApproachExponentially(transform.localScale().x, target, speed, deltaTime);
    transform.SetLocalScale(glm::vec3(scale));
}

}  // namespace Game
