#pragma once

// Shared by the aiming tests: a headless world with the project's physics layers, static boxes
// to aim at, and tolerant comparisons of directions and rotations.

#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/Resources.h"

namespace AimTest {

inline std::string ToString(const glm::vec3& v) {
    std::ostringstream out;
    out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return out.str();
}

inline ::testing::AssertionResult Near(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec3(tolerance))))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ToString(actual) << " is not " << ToString(expected);
}

/// Same rotation (either sign of the quaternion) within `degrees`.
inline ::testing::AssertionResult SameRotation(const glm::quat& actual, const glm::quat& expected, float degrees = 0.01f) {
    float angle = Engine::Math::Angle(actual, expected);
    if (angle <= degrees) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotations differ by " << angle << " degrees";
}

class AimWorld : public ::testing::Test {
protected:
    AimWorld() {
        Engine::Resources::SetRoot(BRAKEFIN_RESOURCE_DIR);
        Engine::PhysicsWorld::LoadProjectSettings();
        world = std::make_unique<Engine::World>();
    }

    /// A static box `size` across at `position` on `layer`.
    Engine::GameObject* AddBox(const glm::vec3& position, const glm::vec3& size, int layer, bool trigger = false) {
        Engine::GameObject* box = world->CreateObject("Box");
        box->SetLayer(layer);
        box->transform()->SetPosition(position);
        auto* collider = box->AddComponent<Engine::BoxCollider>();
        collider->SetSize(size);
        collider->SetIsTrigger(trigger);
        return box;
    }

    std::unique_ptr<Engine::World> world;
};

}  // namespace AimTest
