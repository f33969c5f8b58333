#pragma once

#include <string>

#include <glm/glm.hpp>

namespace Engine {

/// `value` with `decimals` digits after the point ("F2" style: 1.005 → "1.00", 2.5 → "2.50"),
/// rounded from its exact binary value. A value that rounds to zero prints without a minus sign.
std::string FormatFixed(double value, int decimals);

/// "(x, y, z)", each component as `FormatFixed(component, decimals)`: how logs print vectors.
std::string FormatVector(const glm::vec3& value, int decimals = 2);

}  // namespace Engine
