/*
 * Pairs the walker's tunable values with text keys and hands them to an `Engine::Fields` visitor.
 * The smaller groups list their own values; the last method passes whole groups under one key
 * each, next to the settings that concern the walker at large. No method keeps state between
 * calls.
 */
#include "game/ragdoll/WalkerFkPidSettings.h"

#include "engine/physics/LayerFields.h"
#include "engine/resources/AssetTypes.h"

namespace PIDRagdoll {

ENGINE_ASSET(WalkerFkPidSettings);

void FallDetectionSettings::Describe(Engine::Fields& f) {
    f("enabled", enabled);
    f("tiltThreshold", tiltThreshold);
    f("recoverThreshold", recoverThreshold);
    f("minHoldDuration", minHoldDuration);
}

void GroundEdgeSettings::Describe(Engine::Fields& f) {
    f("enabled", enabled);
    f("probeAhead", probeAhead);
    f("maxDrop", maxDrop);
    f("goalKeepAway", goalKeepAway);
    f("goalFieldAngle", goalFieldAngle);
    f("turnBack", turnBack);
    f("turnRate", turnRate);
    f("turnHoldDuration", turnHoldDuration);
}

void WalkerChestSettings::Describe(Engine::Fields& f) {
    // The body-part groups spell this switch `enable`, whereas fall detection and ground edges use
    // `enabled`; the keys are not interchangeable.
    f("enable", enable);
    f("lookAtGoal", lookAtGoal);
    f("pitchAngle", pitchAngle);
    f("pid", pid);
    f("staggerResistance", staggerResistance);
}

void WalkerLegSettings::Describe(Engine::Fields& f) {
    f("enable", enable);
    f("invertAxis", invertAxis);
    // Two targets, because the joint's angle depends on which foot carries the body.
    f("pivotAngle", pivotAngle);
    f("steppingAngle", steppingAngle);
    f("pid", pid);
    f("staggerResistance", staggerResistance);
    f("worldSpaceGrounding", worldSpaceGrounding);
}

void WalkerArmSettings::Describe(Engine::Fields& f) {
    f("enable", enable);
    f("pivotAngle", pivotAngle);
    f("steppingAngle", steppingAngle);
    f("pid", pid);
    f("staggerResistance", staggerResistance);
}

void WalkerHeadSettings::Describe(Engine::Fields& f) {
    f("enable", enable);
    f("pitchAngle", pitchAngle);
    f("pid", pid);
    f("staggerResistance", staggerResistance);
}

void WalkerFkPidSettings::Describe(Engine::Fields& f) {
    f("chest", chest);
    // Thigh, knee and shoulder have one group each, though the walker runs separate left and right
    // controllers for them, so the two sides cannot be tuned apart here.
    f("thigh", thigh);
    f("knee", knee);
    f("shoulder", shoulder);
    f("head", head);
    f("pivotSwitchThreshold", pivotSwitchThreshold);
    f("pivotVelocityFactor", pivotVelocityFactor);
    f("pivotMinHoldDuration", pivotMinHoldDuration);
    f("pivotMaxHoldDuration", pivotMaxHoldDuration);
    f("footFrictionFactor", footFrictionFactor);
    f("groundingThreshold", groundingThreshold);
    f("groundLayerMask", groundLayerMask);
    f("shock", shock);
    f("impactForce", impactForce);
    f("limbRecoil", limbRecoil);
    f("fallDetection", fallDetection);
    f("emergencyStopVelocity", emergencyStopVelocity);
    f("collapseDropSpeed", collapseDropSpeed);
    f("groundEdge", groundEdge);
}

}  // namespace PIDRagdoll
