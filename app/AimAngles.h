#pragma once

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

namespace Brakefin {

/// Compass heading of a direction about the world up, degrees: 0 along +z, 90 along +x.
inline float Heading(const glm::vec3& direction) { return glm::degrees(std::atan2(direction.x, direction.z)); }

/// Angle of a direction above the horizontal, degrees.
inline float Elevation(const glm::vec3& direction) {
    return glm::degrees(std::asin(std::clamp(glm::normalize(direction).y, -1.0f, 1.0f)));
}

/// The unit direction of a heading and an elevation, degrees.
inline glm::vec3 DirectionOf(float heading, float elevation) {
    const float h = glm::radians(heading), e = glm::radians(elevation);
    return {std::sin(h) * std::cos(e), std::sin(e), std::cos(h) * std::cos(e)};
}

/// `angle` brought into -180..180 degrees.
inline float WrapDegrees(float angle) {
    while (angle > 180.0f) angle -= 360.0f;
    while (angle < -180.0f) angle += 360.0f;
    return angle;
}

}  // namespace Brakefin
