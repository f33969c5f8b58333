#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "app/ShotPlanner.h"
#include "engine/core/Ref.h"

namespace Engine {
class ScriptedInput;
}

namespace Game {
class Arrow;
class BowLauncher;
class BowLauncherHold;
class Level;
class Main;
}  // namespace Game

namespace Brakefin {

/// Plays the game through the screen only. Every frame it reads the level (the bow, the living
/// enemies' body parts, cannon bullets), picks a shot with `ShotPlanner` and schedules the
/// pointer presses, moves and releases that a finger would make on the next frame. It never
/// calls the bow or the arrows; what it learns from the bow (a drag began, the pull and aim
/// reached, an arrow left) it only reads.
///
/// Drag bow: press, drag sideways for the yaw and down for the pull (full for a charged shot),
/// release. Hold bow: press, move the aim cursor, hold for the charge, release.
class AutoplayBot {
public:
    explicit AutoplayBot(Game::Main& main);

    /// Schedules the pointer for `frame` (the next frame to run) on `input`. `simTime` is the
    /// world's scaled time now.
    void Step(int frame, double simTime, Engine::ScriptedInput& input);

    /// Arrows shot since the current level attempt began.
    int ShotsThisLevel() const { return shotsThisLevel; }
    /// Drops every plan and releases the pointer; for a new level attempt.
    void BeginLevel(double simTime);

private:
    enum class Phase { Idle, Pressed, Aiming, Released };

    void StepDragBow(Game::BowLauncher& bow, int frame, double simTime, Engine::ScriptedInput& input);
    void StepHoldBow(Game::BowLauncher& bow, int frame, double simTime, Engine::ScriptedInput& input);
    /// Plans a shot for an arrow leaving `launchDelay` seconds after the press, and presses.
    void BeginShot(const Game::BowLauncher& bow, int frame, double simTime, float launchDelay, bool blindAllowed,
                   Engine::ScriptedInput& input);
    /// After a release: counts the shot once the arrow has left, then goes back to idle.
    void StepReleased(const Game::BowLauncher& bow, double simTime);
    /// Presses at the drag origin to begin the current plan's shot.
    void Press(const Game::BowLauncher& bow, int frame, double simTime, Engine::ScriptedInput& input);
    void ReleasePointer(int frame, Engine::ScriptedInput& input);
    /// Moves the pointer so that the hold bow's cursor turns the shot from where it points now
    /// to `wanted`.
    void SteerHoldCursor(const Game::BowLauncherHold& hold, const glm::vec3& wanted, int frame, double simTime,
                         Engine::ScriptedInput& input);
    /// While holding: once the bow has come to rest, releases when the present aim hits
    /// something worth the arrow, otherwise aims again.
    void StepHoldAiming(Game::BowLauncherHold& hold, int frame, double simTime, Engine::ScriptedInput& input);
    /// The pixel of a normalized screen position (fractions of the shorter screen side).
    static glm::vec2 ToPixels(const glm::vec2& normalized);
    /// Where drags start: the middle of the screen, clear of the corner buttons.
    static glm::vec2 DragOrigin();

    Engine::Ref<Game::Main> main;
    ShotPlanner planner;
    Phase phase = Phase::Idle;
    bool pointerDown = false;
    glm::vec2 pointer{0.0f};         ///< normalized position last scheduled
    std::optional<ShotPlan> plan;
    Engine::Ref<Game::Arrow> armedArrow;  ///< the nocked arrow when the drag began
    double phaseStart = 0.0;         ///< sim time the phase began
    glm::vec3 lastForward{0.0f};     ///< the hold bow's launch direction at the previous frame
    glm::vec2 steeredCursor{0.0f};   ///< the hold bow's cursor the last aiming move means to reach
    double steeredAt = 0.0;          ///< sim time of the last aiming move
    int framesSinceSeen = 0;         ///< frames the bow's cursor has shown the last aiming move
    double releaseAt = 0.0;          ///< sim time the hold bow's present aim is meant to be released
    double levelStart = 0.0;
    Engine::Ref<Game::Level> level;
    int shotsThisLevel = 0;
};

}  // namespace Brakefin
