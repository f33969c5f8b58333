#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/resources/Fields.h"

namespace PIDRagdoll {

/// Gains of one rotational PID controller of the standing pose. Owned by a settings asset and
/// shared, read-only, by every controller that uses it.
struct PidSettings {
    float kp = 100.0f;        ///< proportional gain
    float ki = 10.0f;         ///< integral gain
    float kd = 10.0f;         ///< derivative gain
    float eSumDecay = 0.0f;   ///< integral leak rate per second; 0 = no leak

    void Describe(Engine::Fields& f);
};

/// Drives one bone towards a goal orientation. The error is a world-space rotation vector (axis ×
/// angle in radians, shorter arc), integrated with the trapezoid rule, with an optional integral
/// leak and an optional back-calculation anti-windup input. The result is meant to be applied as
/// an angular acceleration; the controller itself never touches the physics.
class PidControllerRotation {
public:
    /// `settings` must outlive the controller; `localToNatural` turns the goal frame into the
    /// bone's natural orientation.
    PidControllerRotation(const PidSettings& settings, const glm::quat& localToNatural);

    /// One control step. `current` is the bone's world orientation, `goal` the wanted orientation
    /// of the goal frame, `dt` seconds. `outputCoeff` is the share of the result the caller really
    /// applies (1 = all of it); `backCalculationTt` > 0 turns on anti-windup with that time constant.
    glm::vec3 Update(const glm::quat& current, const glm::quat& goal, float dt, float outputCoeff,
                     float backCalculationTt);

    /// Forgets the integral and the previous error; the next step has no derivative term.
    void Reset();

    /// The shortest-arc rotation vector of `q` (radians); zero when `q` has no axis part.
    static glm::vec3 Log(const glm::quat& q);

    const PidSettings& settings() const { return *gains; }
    const glm::quat& localToNatural() const { return toNatural; }
    const glm::vec3& prevE() const { return previousError; }
    const glm::vec3& eSum() const { return errorSum; }
    bool started() const { return hasStarted; }

private:
    const PidSettings* gains;
    glm::quat toNatural;
    glm::vec3 previousError{0.0f};   ///< radians
    glm::vec3 errorSum{0.0f};        ///< radian-seconds
    bool hasStarted = false;
};

}  // namespace PIDRagdoll
