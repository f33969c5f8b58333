#include "game/ragdoll/PidControllerQ.h"

namespace PIDMethod {

void PidSettings::Describe(Engine::Fields& f) {
    f("kp", kp);
    f("ki", ki);
    f("kd", kd);
}

PidControllerQ::PidControllerQ(const PidSettings& settings) : s(&settings) {}

glm::vec3 PidControllerQ::Update(const glm::quat& now, const glm::quat& target, float dt) {
    LogQuaternion e(target * glm::conjugate(now));

    // The integral term uses the sum as it stood before this step.
    glm::vec3 out = s->kp * e.inner + s->ki * integral.inner;
    integral.inner += (e.inner + previousError.inner) * 0.5f * dt;
    if (dt > 0.0f && !isFirstCall) out += s->kd * (e.inner - previousError.inner) / dt;

    previousError = e;
    isFirstCall = false;

    // Read back as a LogQuaternion: the result is out · 2 in degrees, and the axis threshold of
    // the conversion leaves a dead zone for tiny outputs.
    float angle = 0.0f;
    glm::vec3 axis{0.0f};
    LogQuaternion::FromInner(out).ToAngleAxis(angle, axis);
    return axis * angle;
}

void PidControllerQ::ResetError() {
    integral = LogQuaternion();
    previousError = LogQuaternion();
    isFirstCall = true;
}

}  // namespace PIDMethod
