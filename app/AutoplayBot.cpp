#include "app/AutoplayBot.h"

#include <algorithm>
#include <cmath>

#include "app/AimAngles.h"
#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/platform/ScriptedInput.h"
#include "game/arrows/Arrow.h"
#include "game/bow/BowLauncher.h"
#include "game/bow/BowLauncherHold.h"
#include "game/bow/Player.h"
#include "game/flow/Level.h"
#include "game/flow/Main.h"

namespace Brakefin {

namespace {
/// Seconds from the decision to press until the arrow leaves: the press, the drag and the
/// release each wait for a physics step to see them.
constexpr float kPressToLaunch = 0.09f;
/// Seconds from the drag to the launch.
constexpr float kDragToLaunch = 0.05f;
/// Frames a phase may wait for the bow to show that it saw the pointer.
constexpr double kPhaseTimeout = 0.5;
/// A drag bow drawn this far shoots at once, below the charged threshold.
constexpr float kNormalPull = 0.5f;
/// Shots with no predicted hit are spaced this far apart.
constexpr double kBlindShotInterval = 0.6;
/// No shot without a predicted hit while a bullet lands within this many seconds.
constexpr float kBulletWatch = 1.6f;
/// Pointers stay this many pixels inside the screen: an off-screen pointer is not tracked.
constexpr float kEdgeMargin = 2.0f;
/// A hold bow turning less than this between frames has come to rest, degrees.
constexpr float kSettledDegrees = 0.05f;
/// A hold bow's cursor this close to where the last steer put it has seen the move.
constexpr float kCursorSeen = 0.005f;
/// Seconds after which a steer counts as seen anyway (the pointer may have met the screen edge).
constexpr double kMoveSeenTimeout = 0.2;
/// Seconds past a full charge after which a hold is released whatever the aim.
constexpr double kHoldAimTimeout = 2.5;
/// A hold whose aim misses at its release time aims this many seconds further ahead.
constexpr double kHoldReaim = 0.3;
}  // namespace

AutoplayBot::AutoplayBot(Game::Main& main) : main(&main) {}

glm::vec2 AutoplayBot::ToPixels(const glm::vec2& normalized) {
    const float w = static_cast<float>(Engine::Screen::width()), h = static_cast<float>(Engine::Screen::height());
    const glm::vec2 pixels = normalized * std::min(w, h);
    return {std::clamp(pixels.x, kEdgeMargin, w - kEdgeMargin), std::clamp(pixels.y, kEdgeMargin, h - kEdgeMargin)};
}

glm::vec2 AutoplayBot::DragOrigin() {
    const float w = static_cast<float>(Engine::Screen::width()), h = static_cast<float>(Engine::Screen::height());
    const float shorter = std::min(w, h);
    return {0.5f * w / shorter, 0.62f * h / shorter};
}

void AutoplayBot::BeginLevel(double simTime) {
    planner.Clear();
    plan.reset();
    phase = Phase::Idle;
    levelStart = simTime;
    shotsThisLevel = 0;
}

void AutoplayBot::ReleasePointer(int frame, Engine::ScriptedInput& input) {
    if (pointerDown) input.Release(frame, ToPixels(pointer));
    pointerDown = false;
}

void AutoplayBot::Step(int frame, double simTime, Engine::ScriptedInput& input) {
    Game::Level* current = main ? main->CurrentLevel() : nullptr;
    if (current != level.get()) {
        level = current;
        ReleasePointer(frame, input);
        BeginLevel(simTime);
    }
    if (!current || current->End()) {
        ReleasePointer(frame, input);
        phase = Phase::Idle;
        return;
    }
    Game::Player* player = current->GetPlayer();
    Game::BowLauncher* bow = player ? player->bowLauncher.get() : nullptr;
    if (!bow) return;
    // A press inside the level's input lock never reaches the bow.
    if (simTime - levelStart < current->inputLockDuration + 0.05) return;
    if (dynamic_cast<Game::BowLauncherHold*>(bow))
        StepHoldBow(*bow, frame, simTime, input);
    else
        StepDragBow(*bow, frame, simTime, input);
}

void AutoplayBot::StepDragBow(Game::BowLauncher& bow, int frame, double simTime, Engine::ScriptedInput& input) {
    switch (phase) {
        case Phase::Idle: {
            if (!bow.NockedArrow() || bow.IsDragging() || bow.IsAutoFiring()) return;
            const std::optional<float> bullet = ShotPlanner::NextBulletArrival(*level);
            const bool blindAllowed = simTime - phaseStart > kBlindShotInterval && (!bullet || *bullet > kBulletWatch);
            BeginShot(bow, frame, simTime, kPressToLaunch, blindAllowed, input);
            return;
        }
        case Phase::Pressed: {
            if (!bow.IsDragging()) {
                if (simTime - phaseStart > kPhaseTimeout) {  // the press went elsewhere
                    ReleasePointer(frame, input);
                    phase = Phase::Idle;
                }
                return;
            }
            // Aim again from what the world looks like now; the old plan stays if nothing is better.
            if (auto fresh = planner.Plan(*level, bow, kDragToLaunch, simTime, plan->blind)) plan = fresh;
            const float base = bow.CurrentAimAngle();
            const float yaw = std::clamp(plan->yaw, -bow.maxAimAngle, bow.maxAimAngle);
            const float pull = plan->charged ? 1.1f : kNormalPull;
            glm::vec2 target = DragOrigin();
            if (bow.maxAimAngle > 0.0f) target.x += (base - yaw) / bow.maxAimAngle * bow.aimNormalizedDistance;
            target.y -= pull * bow.pullNormalizedDistance;
            pointer = target;
            input.Move(frame, ToPixels(pointer));
            phase = Phase::Aiming;
            phaseStart = simTime;
            return;
        }
        case Phase::Aiming: {
            const float wantedPull = plan->charged ? 1.0f : kNormalPull;
            const bool aimed = std::abs(bow.CurrentAimAngle() - std::clamp(plan->yaw, -bow.maxAimAngle, bow.maxAimAngle)) < 0.1f;
            const bool drawn = std::abs(bow.CurrentPull() - wantedPull) < 0.02f;
            if ((aimed && drawn) || simTime - phaseStart > kPhaseTimeout) {
                ReleasePointer(frame, input);
                phase = Phase::Released;
                phaseStart = simTime;
            }
            return;
        }
        case Phase::Released:
            StepReleased(bow, simTime);
            return;
    }
}

void AutoplayBot::BeginShot(const Game::BowLauncher& bow, int frame, double simTime, float launchDelay,
                            bool blindAllowed, Engine::ScriptedInput& input) {
    plan = planner.Plan(*level, bow, launchDelay, simTime, blindAllowed);
    if (plan) Press(bow, frame, simTime, input);
}

void AutoplayBot::Press(const Game::BowLauncher& bow, int frame, double simTime, Engine::ScriptedInput& input) {
    pointer = DragOrigin();
    input.Press(frame, ToPixels(pointer));
    pointerDown = true;
    armedArrow = bow.NockedArrow();
    phase = Phase::Pressed;
    phaseStart = simTime;
}

void AutoplayBot::StepReleased(const Game::BowLauncher& bow, double simTime) {
    // The shot counts once the nocked arrow has left the string.
    const bool fired = bow.NockedArrow() != armedArrow.get() || !armedArrow;
    if (fired) {
        ++shotsThisLevel;
        planner.NoteFired(*plan, simTime, 0.0f);
    }
    if (fired || simTime - phaseStart > kPhaseTimeout) {
        phase = Phase::Idle;
        phaseStart = simTime;
    }
}

void AutoplayBot::StepHoldBow(Game::BowLauncher& bow, int frame, double simTime, Engine::ScriptedInput& input) {
    auto& hold = static_cast<Game::BowLauncherHold&>(bow);
    switch (phase) {
        case Phase::Idle: {
            if (!bow.NockedArrow() || bow.IsDragging()) return;
            const std::optional<float> bullet = ShotPlanner::NextBulletArrival(*level);
            const bool blindAllowed = simTime - phaseStart > kBlindShotInterval && (!bullet || *bullet > kBulletWatch);
            // A charged hold takes most of a second; plan for the arrow leaving after it.
            const float chargeTime = hold.maxChargeDuration * hold.fullChargeThreshold;
            plan = planner.Plan(*level, bow, kPressToLaunch + chargeTime, simTime, blindAllowed);
            // A bullet on its way comes first, and is not waited for: the hold charges while the
            // bow follows it.
            if (bullet && (!plan || !plan->atBullet)) plan = planner.WatchFirstBullet(*level, bow, simTime);
            if (plan) Press(bow, frame, simTime, input);
            if (phase == Phase::Pressed) releaseAt = simTime + kPressToLaunch + chargeTime;
            return;
        }
        case Phase::Pressed: {
            if (!bow.IsDragging()) {
                if (simTime - phaseStart > kPhaseTimeout) {
                    ReleasePointer(frame, input);
                    phase = Phase::Idle;
                }
                return;
            }
            SteerHoldCursor(hold, plan->direction, frame, simTime, input);
            phase = Phase::Aiming;
            phaseStart = simTime;
            return;
        }
        case Phase::Aiming:
            StepHoldAiming(hold, frame, simTime, input);
            return;
        case Phase::Released:
            StepReleased(bow, simTime);
            return;
    }
}

void AutoplayBot::SteerHoldCursor(const Game::BowLauncherHold& hold, const glm::vec3& wanted, int frame,
                                  double simTime, Engine::ScriptedInput& input) {
    if (!hold.launchPoint) return;
    const glm::vec3 now = hold.launchPoint->forward();
    // The cursor turns the shot by its angle limits: yaw by x, elevation by y.
    const float yawSign = hold.invertPitch ? -1.0f : 1.0f;
    const float upSign = hold.invertAim ? -1.0f : 1.0f;
    const float yaw = WrapDegrees(Heading(wanted) - Heading(now)), up = Elevation(wanted) - Elevation(now);
    const glm::vec2 turn{hold.maxAimAngle > 0.0f ? yawSign * yaw / hold.maxAimAngle : 0.0f,
                         hold.maxPitchAngle > 0.0f ? upSign * up / hold.maxPitchAngle : 0.0f};
    const glm::vec2 cursor = glm::clamp(hold.AimCursor() + turn, glm::vec2(-1.0f), glm::vec2(1.0f));
    const glm::vec2 delta = cursor - hold.AimCursor();
    // The finger's travel moves the cursor; vertical travel counts scaled by the angle ratio.
    const float ratio = hold.maxPitchAngle > 0.01f ? hold.maxAimAngle / hold.maxPitchAngle : 1.0f;
    const float vertical = ratio * hold.cursorVerticalScale;
    pointer.x += delta.x * hold.cursorNormalizedDistance;
    if (std::abs(vertical) > 1e-4f) pointer.y += delta.y * hold.cursorNormalizedDistance / vertical;
    input.Move(frame, ToPixels(pointer));
    steeredCursor = cursor;
    steeredAt = simTime;
    framesSinceSeen = 0;
}

void AutoplayBot::StepHoldAiming(Game::BowLauncherHold& hold, int frame, double simTime, Engine::ScriptedInput& input) {
    // A camera-locked bow follows the cursor through the camera's smoothing and then corrects
    // onto what the camera sees, so the shot is judged from where the bow points now, once it
    // has stopped turning. Each aim is meant for a release at `releaseAt`, so that aiming again
    // while the bow turns keeps pointing at the same meeting point with a moving target.
    const glm::vec3 forward = hold.launchPoint ? hold.launchPoint->forward() : glm::vec3(0.0f, 0.0f, 1.0f);
    const float turned = glm::degrees(std::acos(std::clamp(glm::dot(forward, lastForward), -1.0f, 1.0f)));
    // The bow reads the pointer in its physics step and the camera turns after it, so a bow
    // that has not turned yet may not have seen the last move: steering again then would add
    // that move twice. The bow is judged once its cursor shows the move and it had a frame to turn.
    const bool moveSeen = glm::length(hold.AimCursor() - steeredCursor) < kCursorSeen || simTime - steeredAt > kMoveSeenTimeout;
    framesSinceSeen = moveSeen ? framesSinceSeen + 1 : 0;
    const bool settled = framesSinceSeen >= 2 && turned < kSettledDegrees;
    lastForward = forward;
    const bool chargedNow = hold.RawPullT() >= hold.fullChargeThreshold;
    const bool charging = plan->charged && hold.RawPullT() < std::min(1.0f, hold.fullChargeThreshold + 0.05f);
    const bool overdue = simTime - phaseStart > hold.maxChargeDuration + kHoldAimTimeout;
    if (!settled && !overdue) return;

    if (!charging && simTime >= releaseAt) {
        std::optional<ShotPlan> present = planner.PredictPresentAim(*level, hold, chargedNow, simTime);
        // A blind shot at an enemy goes once it points there; one following a bullet waits for a hit.
        const bool aimedBlind = plan->blind && !plan->atBullet &&
                                glm::dot(forward, plan->direction) > std::cos(glm::radians(0.5f));
        if (present || aimedBlind || overdue) {
            if (present) plan = present;
            ReleasePointer(frame, input);
            phase = Phase::Released;
            phaseStart = simTime;
            return;
        }
        releaseAt = simTime + kHoldReaim;
    }
    const float chargeLeft =
        plan->charged ? std::max(0.0f, hold.fullChargeThreshold - hold.RawPullT()) * hold.maxChargeDuration : 0.0f;
    const float launchDelay = std::max(chargeLeft, static_cast<float>(releaseAt - simTime)) + kDragToLaunch;
    std::optional<ShotPlan> fresh = planner.Plan(*level, hold, launchDelay, simTime, plan->blind && !plan->atBullet);
    if ((!fresh || !fresh->atBullet) && ShotPlanner::NextBulletArrival(*level))
        fresh = planner.WatchFirstBullet(*level, hold, simTime);
    if (fresh) {
        // Keep the charge already reached: a hold past the threshold can no longer shoot slowly.
        fresh->charged = fresh->charged || chargedNow;
        plan = fresh;
    }
    SteerHoldCursor(hold, plan->direction, frame, simTime, input);
}

}  // namespace Brakefin
