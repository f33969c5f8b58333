/*
 * Watches the ragdoll's bodies for sudden changes of motion and reports them to the log and, when
 * exportToCsv is set, to a CSV file. Start gathers the bodies, stores their starting values, puts
 * a contact logger on each and subscribes to the controller's impacts. Each fixed step then
 * compares the live, non-kinematic bodies with their stored values, and a slower timer writes an
 * angular-speed trend. CSV rows from every source pass through WriteCsvLine, which opens the file
 * at the first one. The body list and the three arrays of previous values share one index.
 */
#include "game/ragdoll/RagdollBlowawayDebug.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/Time.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/Application.h"
#include "engine/resources/Fields.h"
#include "game/ragdoll/BlowawayCsv.h"
#include "game/ragdoll/BoneContactLogger.h"
#include "game/ragdoll/RagdollController.h"

namespace PIDRagdoll {

ENGINE_COMPONENT(RagdollBlowawayDebug);

using Engine::FormatFixed;
using Engine::FormatVector;
using Engine::RigidBody;

namespace {

std::string Prefix(double time) { return "[BlowAwayDbg] t=" + FormatFixed(time, 3) + " "; }

}  // namespace

void RagdollBlowawayDebug::Describe(Engine::Fields& f) {
    f("deltaVThreshold", deltaVThreshold);
    f("deltaOmegaThreshold", deltaOmegaThreshold);
    f("contactImpulseThreshold", contactImpulseThreshold);
    f("exportToCsv", exportToCsv);
    f("logOmegaTrend", logOmegaTrend);
    f("omegaTrendInterval", omegaTrendInterval);
    f("omegaTrendMinRad", omegaTrendMinRad);
    f("rotJumpThresholdDeg", rotJumpThresholdDeg);
}

// Start rather than Awake: by then the enemy's whole tree and its controller exist, however
// the object was put together.
void RagdollBlowawayDebug::Start() {
    bones.clear();
    // Nothing is taken out of this list later; FixedUpdate skips empty references instead, so the
    // indices into the arrays of previous values never shift.
    for (RigidBody* body : gameObject()->GetComponentsInChildren<RigidBody>()) bones.emplace_back(body);
    // Velocities start from zero but rotations from the real pose. A body that already moves
    // faster than deltaVThreshold in the first step is therefore reported as a spike, while its
    // starting orientation is not taken for a jump.
    prevVel.assign(bones.size(), glm::vec3(0.0f));
    prevAngVel.assign(bones.size(), glm::vec3(0.0f));
    prevRot.clear();
    for (const auto& bone : bones) prevRot.push_back(bone->rotation());

    for (const auto& bone : bones) {
        auto* logger = bone->gameObject()->AddComponent<BoneContactLogger>();
        logger->owner = this;
        // The value is copied here, so a later change of contactImpulseThreshold does not reach
        // the loggers.
        logger->impulseThreshold = contactImpulseThreshold;
    }

    controller = GetComponent<RagdollController>();
    if (controller) {
        // The callback captures this, so it must not outlive the component. OnDestroy removes it
        // with the handle kept here, and does so before it lets go of the controller.
        impactSubscription = controller->OnImpactForceApplied.Add(
            [this](RigidBody* body, const glm::vec3& impulse) { LogImpactForce(body, impulse); });
    }

    // The file is named now, so every row of this component goes to one file even when the
    // first attempts to create it fail.
    csvPath = std::filesystem::path(Engine::Application::persistentDataPath()) / BlowawayCsvFileName(std::time(nullptr));

    Engine::Log::Info(gameObject(), std::string("[BlowAwayDbg] 監視開始 exportToCsv=") + (exportToCsv ? "True" : "False") +
                                        " object=" + gameObject()->name);
}

void RagdollBlowawayDebug::OnDestroy() {
    if (controller && impactSubscription) controller->OnImpactForceApplied.Remove(impactSubscription);
    impactSubscription = 0;
    controller.reset();
    csvWriter.reset();
}

void RagdollBlowawayDebug::FixedUpdate() {
    const double time = Engine::Time::fixedTime();
    const float fixedStep = Engine::Time::fixedDeltaTime();
    for (std::size_t i = 0; i < bones.size(); ++i) {
        RigidBody* bone = bones[i].get();
        if (!bone || bone->isKinematic()) continue;
        CheckBone(i, *bone, time, fixedStep);
    }

    if (logOmegaTrend && exportToCsv) {
        omegaTrendTimer += fixedStep;
        // The tolerance keeps five 0.02 s steps, which add up to just under 0.1 in floats, from
        // stretching the default period to six.
        if (omegaTrendTimer + 1e-6f >= omegaTrendInterval) {
            // Starts again from zero rather than subtracting the interval, so any excess is
            // dropped: with 0.02 s steps and an interval of 0.05 s, the trend is written every
            // third step, 0.06 s apart.
            omegaTrendTimer = 0.0f;
            WriteOmegaTrend(time);
        }
    }
}

// Makes three independent tests, so one step can report a linear, an angular and a rotation event
// for the same bone. The stored values are replaced only at the end, because the tests need those
// of the previous step.
void RagdollBlowawayDebug::CheckBone(std::size_t i, RigidBody& bone, double time, float fixedStep) {
    const std::string& name = bone.gameObject()->name;
    const glm::vec3 velocity = bone.velocity();
    const glm::vec3 angularVelocity = bone.angularVelocity();
    const glm::quat rotation = bone.rotation();

    const glm::vec3 deltaV = velocity - prevVel[i];
    const float deltaVLength = glm::length(deltaV);
    if (deltaVLength > deltaVThreshold) {
        const float before = glm::length(prevVel[i]);
        const float after = glm::length(velocity);
        const std::string speeds = FormatFixed(before, 2) + "→" + FormatFixed(after, 2) + "m/s";
        // The length of the velocity difference decides whether to report, the two speeds decide
        // how. A body thrown from 5 m/s one way to 5 m/s the other way has changed by 10 m/s but
        // gained no speed, so it is logged as information, not as a warning.
        if (after > before) {
            const std::string direction = FormatVector(Engine::Math::Normalize(deltaV));
            Engine::Log::Warning(gameObject(), Prefix(time) + "★加速スパイク " + name + ": " + speeds + " (Δv=" +
                                                   FormatFixed(deltaVLength, 2) + ") 方向=" + direction);
            WriteCsvLine(time, "AccelSpike", name, deltaVLength, speeds + " dir=" + direction);
        } else {
            Engine::Log::Info(gameObject(), Prefix(time) + "減速/矯正 " + name + ": " + speeds + " (Δv=" +
                                                FormatFixed(deltaVLength, 2) + ")");
            WriteCsvLine(time, "Decel", name, deltaVLength, speeds);
        }
    }

    const float deltaOmega = glm::length(angularVelocity - prevAngVel[i]);
    if (deltaOmega > deltaOmegaThreshold) {
        const float omega = glm::length(angularVelocity);
        Engine::Log::Warning(gameObject(), Prefix(time) + "★角速度スパイク " + name + ": Δω=" + FormatFixed(deltaOmega, 1) +
                                               "rad/s angVel=" + FormatFixed(omega, 1) + "rad/s");
        WriteCsvLine(time, "AngVelSpike", name, deltaOmega,
                     "Δω=" + FormatFixed(deltaOmega, 1) + "rad/s total=" + FormatFixed(omega, 1) + "rad/s");
    }

    // A rotation larger than the previous angular velocity can account for was set directly
    // (a teleport, a solver correction), not reached through velocity.
    const float dot = std::fabs(glm::dot(prevRot[i], rotation));
    // The absolute dot product makes q and -q count as the same orientation. Above 0.999999, a
    // turn of less than about 0.16 degrees, the angle is taken as zero.
    const float actual = dot > 0.999999f ? 0.0f : 2.0f * std::acos(std::min(dot, 1.0f)) * Engine::Math::kRad2Deg;
    // For example, 10 rad/s over a 0.02 s step accounts for about 11.5 degrees; only a turn larger
    // than that plus rotJumpThresholdDeg is reported.
    const float expected = glm::length(prevAngVel[i]) * fixedStep * 57.29578f;
    if (actual > rotJumpThresholdDeg + expected) {
        Engine::Log::Warning(gameObject(), Prefix(time) + "★回転ジャンプ " + name + ": 実回転" + FormatFixed(actual, 1) +
                                               "° (角速度からの期待値" + FormatFixed(expected, 1) +
                                               "°) — velocityを介さない回転");
        WriteCsvLine(time, "RotJump", name, actual,
                     "expected=" + FormatFixed(expected, 1) + "deg actual=" + FormatFixed(actual, 1) + "deg");
    }

    prevRot[i] = rotation;
    prevVel[i] = velocity;
    prevAngVel[i] = angularVelocity;
}

// Records a state rather than a change. A steady spin gives the spike test no difference between
// steps to see, but it gets a row here at each interval as long as it is at least
// omegaTrendMinRad.
void RagdollBlowawayDebug::WriteOmegaTrend(double time) {
    for (const auto& ref : bones) {
        RigidBody* bone = ref.get();
        if (!bone || bone->isKinematic()) continue;
        const glm::vec3 angularVelocity = bone->angularVelocity();
        const float omega = glm::length(angularVelocity);
        if (omega < omegaTrendMinRad) continue;
        const glm::vec3 axis = Engine::Math::Normalize(angularVelocity);
        WriteCsvLine(time, "OmegaTrend", bone->gameObject()->name, omega,
                     "axis=(" + FormatFixed(axis.x, 2) + ", " + FormatFixed(axis.y, 2) + ", " + FormatFixed(axis.z, 2) +
                         ") vel=" + FormatFixed(glm::length(bone->velocity()), 2) + "m/s");
    }
}

void RagdollBlowawayDebug::LogImpactForce(RigidBody* hitRb, const glm::vec3& impulse) {
    if (!hitRb) return;
    const double time = Engine::Time::fixedTime();
    const float length = glm::length(impulse);
    const float mass = hitRb->mass();
    // Impulse over mass is the change in velocity of the centre of mass: 30 N·s on a 6 kg body
    // predicts 5 m/s. The floor keeps a zero mass from dividing by zero. The row's value is this
    // prediction, in the same unit as the AccelSpike rows.
    const float predictedDeltaV = length / std::max(mass, 1e-4f);
    const std::string& name = hitRb->gameObject()->name;
    Engine::Log::Info(gameObject(), Prefix(time) + "ImpactForce → " + name + ": impulse=" + FormatFixed(length, 2) +
                                        " 予測Δv=" + FormatFixed(predictedDeltaV, 2) + "m/s (mass=" + FormatFixed(mass, 1) +
                                        ")");
    WriteCsvLine(time, "ImpactForce", name, predictedDeltaV,
                 "impulse=" + FormatFixed(length, 2) + " mass=" + FormatFixed(mass, 1) +
                     " dir=" + FormatVector(Engine::Math::Normalize(impulse)));
}

void RagdollBlowawayDebug::WriteCsvLinePublic(double time, std::string_view type, std::string_view bone, float value,
                                              std::string_view detail) {
    WriteCsvLine(time, type, bone, value, detail);
}

void RagdollBlowawayDebug::WriteCsvLine(double time, std::string_view type, std::string_view bone, float value,
                                        std::string_view detail) {
    // Leaves before the file is opened, so with the export off no file is created; the log
    // messages still appear.
    if (!exportToCsv) return;
    if (!csvWriter) {
        Engine::Log::Info(gameObject(), "[BlowAwayDbg] CSV作成試行: " + csvPath.string());
        std::string error;
        csvWriter = BlowawayCsvFile::Open(csvPath, error);
        if (!csvWriter) {
            // Left closed: the next row tries again.
            Engine::Log::Error(gameObject(), "[BlowAwayDbg] CSV作成失敗: " + error);
            // The row in hand is dropped; nothing queues it for the next attempt.
            return;
        }
        Engine::Log::Info(gameObject(), "[BlowAwayDbg] CSV出力開始: " + csvPath.string());
    }
    csvWriter->WriteLine(FormatBlowawayCsvLine(time, type, bone, value, detail));
}

}  // namespace PIDRagdoll
