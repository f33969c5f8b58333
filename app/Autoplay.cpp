/*
 * Plays a set number of level attempts with a bot supplying the pointer and turns what happens
 * into results, an error text and an exit status. Each step lets the bot decide from the world as
 * the previous frame left it, runs one App frame on that input, and then looks at the game's
 * current level to open, close or abandon an attempt. The results, the error and the finished flag
 * link these stages: once the flag or the error is set, stepping stops. Input must be handed over
 * before the first step and taken back afterwards, because the App is given a pointer to a member
 * of the run.
 */
#include "app/Autoplay.h"

#include <chrono>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/App.h"
#include "game/flow/Level.h"
#include "game/flow/LevelTable.h"
#include "game/flow/Main.h"
#include "game/ragdoll/RagdollHealth.h"

namespace Brakefin {

namespace {
/// Simulated seconds without a level (after the first one) before the run gives up.
constexpr double kNoLevelTimeout = 5.0;

// Text beyond 255 characters is cut, still terminated. Strings must be passed as `c_str()`, since
// the values go straight into a C variadic call.
std::string Format(const char* format, auto... values) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}
/// "; alive: <name> at (x, y, z), ..." for the enemies of the level still alive (hips positions).
std::string AliveEnemies(Game::Level& level) {
    // Built by appending, with `Format` used for one position at a time, so the list as a whole is
    // not bound by that function's buffer.
    std::string text;
    for (auto* enemy : level.gameObject()->GetComponentsInChildren<PIDRagdoll::RagdollHealth>()) {
        if (!enemy->IsAlive()) continue;
        text += text.empty() ? "; alive: " : ", ";
        text += enemy->gameObject()->name;
        if (const Engine::RigidBody* hips = enemy->hips.get()) {
            const glm::vec3 at = hips->position();
            text += Format(" at (%.1f, %.1f, %.1f)", static_cast<double>(at.x), static_cast<double>(at.y),
                           static_cast<double>(at.z));
        }
    }
    return text;
}
}  // namespace

AutoplayRun::AutoplayRun(Engine::App& app, Engine::World& world, Game::Main& main, AutoplayOptions options)
    : app(app), world(world), main(main), options(options), bot(main) {}

double AutoplayRun::SimulatedSeconds() const { return world.clock.time; }

int AutoplayRun::TotalShots() const {
    int shots = 0;
    for (const AutoplayLevelResult& result : results) shots += result.shots;
    return shots;
}

std::string AutoplayRun::ResultLine(const AutoplayLevelResult& result) {
    return Format("autoplay: level %d %s: %s, %d shots, %.2f s", result.index, result.name.c_str(),
                  result.cleared ? "cleared" : "failed", result.shots, result.seconds);
}

std::string AutoplayRun::SummaryLine() const {
    int cleared = 0;
    for (const AutoplayLevelResult& result : results) cleared += result.cleared ? 1 : 0;
    // An attempt still open is in none of these counts. The seconds are the world clock's reading,
    // so time already on it before the run is included.
    return Format("autoplay: %d levels played, %d cleared, %d failed, %d shots, %.2f s simulated in %d frames",
                  static_cast<int>(results.size()), cleared, static_cast<int>(results.size()) - cleared, TotalShots(),
                  SimulatedSeconds(), frames);
}

void AutoplayRun::Begin() { app.SetScriptedInput(&script); }

void AutoplayRun::End() { app.SetScriptedInput(nullptr); }

bool AutoplayRun::Step(std::FILE* out) {
    // Checked before the frame limit, so a run that finished on its last allowed frame does not
    // turn into an error. With `maxFrames` 600, 600 calls run a frame and the next one sets the
    // error.
    if (finished || !error.empty()) return false;
    if (options.maxFrames > 0 && frames >= options.maxFrames) {
        error = Format("stopped after %d frames with %d of %d levels played", frames, static_cast<int>(results.size()),
                       options.levels);
        return false;
    }
    Frame(out);
    return true;
}

bool AutoplayRun::Run(std::FILE* out, const std::function<bool(const AutoplayRun&)>& onFrame) {
    Begin();
    // A stop requested by `onFrame` leaves `error` as it is, so `Run` still returns true if
    // nothing had gone wrong.
    while (Step(out))
        if (onFrame && !onFrame(*this)) break;
    End();
    return error.empty();
}

void AutoplayRun::Frame(std::FILE* out) {
    // Only the coming frame's events matter; older ones were delivered already.
    script.Clear();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point begin = Clock::now();
    // The events are scheduled for the number of the frame about to run, hence the + 1. Without
    // `play` the script stays empty.
    if (options.play) bot.Step(world.clock.frameCount + 1, world.clock.time, script);
    const Clock::time_point decided = Clock::now();
    app.Frame(world, options.frameTime);
    lastBotCost = std::chrono::duration<double>(decided - begin).count();
    lastFrameCost = std::chrono::duration<double>(Clock::now() - decided).count();
    ++frames;
    Track(out);
}

void AutoplayRun::Track(std::FILE* out) {
    const double now = world.clock.time;
    if (!main.LevelLoadError().empty()) {
        error = "the level could not be loaded: " + main.LevelLoadError();
        return;
    }
    Game::Level* level = main.CurrentLevel();
    // Attempts are told apart by level instance, not by index, so replaying the same index with a
    // new instance opens a new attempt.
    const int levelId = level ? level->GetInstanceID() : 0;

    if (levelId != attemptLevelId) {
        attemptLevelId = levelId;
        // A new level after the last result: that result has been presented and saved.
        if (static_cast<int>(results.size()) >= options.levels) {
            // Reached as soon as the last level is gone, even if the next is not there yet,
            // because its id then changes to 0.
            finished = true;
            return;
        }
        // An attempt whose level went away before its end was seen is overwritten here and leaves
        // no result.
        if (level) {
            attemptOpen = true;
            attempt = {};
            attempt.index = main.GetUserData().LevelIndex();
            if (const Game::LevelTable* table = main.GetLevelTable()) attempt.name = table->LevelNameAt(attempt.index);
            if (attempt.name.empty()) attempt.name = level->gameObject()->name;
            attemptStart = now;
        }
    }
    if (!level) {
        // A negative value means the timer is not running. If the level disappears at 12.0 s, the
        // error comes on the first frame past 17.0 s.
        if (noLevelSince < 0.0) noLevelSince = now;
        if (frames > 1 && now - noLevelSince > kNoLevelTimeout)
            error = Format("no level was loaded for %.1f s (level index %d)", now - noLevelSince,
                           main.GetUserData().LevelIndex());
        return;
    }
    noLevelSince = -1.0;
    if (!attemptOpen) return;

    if (level->End()) {
        // The ended level can stay current for many frames; closing the attempt keeps it from
        // being recorded again.
        attemptOpen = false;
        attempt.cleared = level->Cleared();
        attempt.shots = bot.ShotsThisLevel();
        attempt.seconds = now - attemptStart;
        results.push_back(attempt);
        if (out) std::fprintf(out, "%s\n", ResultLine(attempt).c_str());
        // With a limit of 3, fail, clear, fail, fail, fail counts 1, 0, 1, 2, 3 and stops there.
        // The last failure is already in `results`, so the summary includes it.
        failsInARow = attempt.cleared ? 0 : failsInARow + 1;
        if (failsInARow >= options.maxFailsInARow)
            error = Format("level %d (%s) failed %d times in a row", attempt.index, attempt.name.c_str(), failsInARow);
        return;
    }
    // Comes after the end check, so a level ending on the very frame that passes the limit still
    // gets its result. A timed-out attempt gets none.
    if (now - attemptStart > options.maxLevelSeconds)
        error = Format("level %d (%s) did not end within %.0f s (%d shots)", attempt.index, attempt.name.c_str(),
                       options.maxLevelSeconds, bot.ShotsThisLevel()) +
                AliveEnemies(*level);
}

int RunAutoplay(Engine::App& app, Engine::World& world, Game::Main& main, const AutoplayOptions& options) {
    AutoplayRun run(app, world, main, options);
    // The returned bool can be dropped, as `AutoplayStatus` reads the same `error`.
    run.Run(stdout);
    return AutoplayStatus(run);
}

// Failed attempts alone still give 0; the status is 1 only when the run stopped with an error.
int AutoplayStatus(const AutoplayRun& run) {
    std::printf("%s\n", run.SummaryLine().c_str());
    if (!run.Error().empty()) {
        std::fprintf(stderr, "brakefin: autoplay: %s\n", run.Error().c_str());
        return 1;
    }
    return 0;
}

}  // namespace Brakefin
