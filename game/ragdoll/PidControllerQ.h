#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/resources/Fields.h"
#include "game/ragdoll/LogQuaternion.h"

namespace PIDMethod {

/// Gains of one walker joint controller. Owned by a settings asset and shared, read-only.
struct PidSettings {
    float kp = 100.0f;   ///< proportional gain
    float ki = 0.0f;     ///< integral gain
    float kd = 10.0f;    ///< derivative gain

    void Describe(Engine::Fields& f);
};

/// Drives one walker joint towards a target orientation. The error is the `LogQuaternion` of the
/// rotation still to go, integrated with the trapezoid rule; the result is an axis × angle in
/// degrees vector, meant to be applied as an angular acceleration. An error of α degrees about n
/// gives n · kp · α / 2 from the proportional term.
class PidControllerQ {
public:
    /// `settings` must outlive the controller (or be replaced with `SetSettings`).
    explicit PidControllerQ(const PidSettings& settings);

    /// One control step: `now` is the joint's world orientation, `target` the wanted one, `dt`
    /// seconds. Outputs shorter than 1e-5 (before conversion to degrees) give zero.
    glm::vec3 Update(const glm::quat& now, const glm::quat& target, float dt);
    /// Forgets the integral and the previous error; the next step has no derivative term.
    void ResetError();
    void SetSettings(const PidSettings& settings) { s = &settings; }

    const PidSettings& settings() const { return *s; }
    const LogQuaternion& prevError() const { return previousError; }
    const LogQuaternion& errorSum() const { return integral; }
    bool firstCall() const { return isFirstCall; }

private:
    const PidSettings* s;
    LogQuaternion previousError;
    LogQuaternion integral;
    bool isFirstCall = true;
};

}  // namespace PIDMethod
