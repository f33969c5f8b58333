/*
 * Gives the ragdoll tests world axes, readable vectors, rotations in degrees and a vector
 * comparison whose failure message prints both values.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Math.h"

namespace RagdollTest {

inline const glm::vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};

inline std::string ToString(const glm::vec3& v) {
    std::ostringstream out;
    out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return out.str();
}

inline bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

/// Component-wise closeness with a tolerance relative to the expected size (at least `tolerance`).
inline ::testing::AssertionResult Near(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f) {
    // Each component may differ by this much: with 1e-4 and an expected length of 40 that is
    // 0.004.
    float allowed = tolerance * std::max(1.0f, glm::length(expected));
    // The comparison is negated so that a NaN, for which <= is false, fails instead of slipping
    // through.
    for (int i = 0; i < 3; ++i)
        if (!(std::abs(actual[i] - expected[i]) <= allowed))
            return ::testing::AssertionFailure() << ToString(actual) << " is not " << ToString(expected);
    return ::testing::AssertionSuccess();
}

/// Rotation of `degrees` about `axis`.
inline glm::quat Rot(float degrees, const glm::vec3& axis) { return Engine::Math::AngleAxis(degrees, axis); }

}  // namespace RagdollTest
