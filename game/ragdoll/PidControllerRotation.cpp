#include "game/ragdoll/PidControllerRotation.h"

#include <algorithm>
#include <cmath>

namespace PIDRagdoll {

namespace {
// Single-precision π and 2π; the tuned gains in the settings assets assume exactly these.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
}  // namespace

void PidSettings::Describe(Engine::Fields& f) {
    f("kp", kp);
    f("ki", ki);
    f("kd", kd);
    f("eSumDecay", eSumDecay);
}

PidControllerRotation::PidControllerRotation(const PidSettings& settings, const glm::quat& localToNatural)
    : gains(&settings), toNatural(localToNatural) {}

glm::vec3 PidControllerRotation::Log(const glm::quat& q) {
    float s2 = q.x * q.x + q.y * q.y + q.z * q.z;
    if (s2 == 0.0f) return glm::vec3(0.0f);
    float angle = 2.0f * std::acos(std::clamp(q.w, -1.0f, 1.0f));
    // q and −q are the same rotation; folding the angle into [−π, π) picks the shorter way round.
    if (angle >= kPi) angle -= kTwoPi;
    return glm::vec3(q.x, q.y, q.z) * angle / std::sqrt(s2);
}

glm::vec3 PidControllerRotation::Update(const glm::quat& current, const glm::quat& goal, float dt,
                                        float outputCoeff, float backCalculationTt) {
    const PidSettings& s = *gains;
    glm::vec3 e = Log(goal * toNatural * glm::conjugate(current));
    float leak = 1.0f - std::clamp(s.eSumDecay * dt, 0.0f, 1.0f);

    // The integral term uses the sum as it stood before this step.
    glm::vec3 out = s.kp * e + s.ki * errorSum;
    errorSum = errorSum * leak + (e + previousError) * 0.5f * dt;
    // Derivative of the error rather than of the measurement, so a jump of the goal kicks too.
    if (dt > 0.0f && hasStarted) out += s.kd * (e - previousError) / dt;
    if (backCalculationTt > 0.0f && s.ki > 0.0f)
        errorSum -= out * (1.0f - outputCoeff) * dt / (s.ki * backCalculationTt);

    previousError = e;
    hasStarted = true;
    return out;
}

void PidControllerRotation::Reset() {
    hasStarted = false;
    errorSum = glm::vec3(0.0f);
    previousError = glm::vec3(0.0f);
}

}  // namespace PIDRagdoll
