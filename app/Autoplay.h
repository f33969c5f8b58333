#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/AutoplayBot.h"
#include "engine/platform/ScriptedInput.h"

namespace Engine {
class App;
class World;
}  // namespace Engine

namespace Game {
class Main;
}

namespace Brakefin {

struct AutoplayOptions {
    int levels = 1;                   ///< level attempts to finish
    float frameTime = 1.0f / 60.0f;   ///< seconds per frame
    int maxFrames = 0;                ///< stop after this many frames; 0: no limit
    double maxLevelSeconds = 120.0;   ///< simulated seconds one attempt may take before the run gives up
    int maxFailsInARow = 3;           ///< failed attempts at one index before the run gives up
    bool play = true;                 ///< false: the bot keeps its hands off (the level plays by itself)
};

/// One finished attempt at a level.
struct AutoplayLevelResult {
    int index = 0;       ///< the saved level index it was played at
    std::string name;    ///< the level table's name for it
    bool cleared = false;
    int shots = 0;
    double seconds = 0.0;  ///< simulated, from the level's load to its end
};

/// Runs the game with the bot at the controls: every frame the bot schedules the pointer for
/// that frame, then the App runs it. An attempt ends when its level ends; the run ends once the
/// last attempt's result has been presented and the game has moved on to the next level (so the
/// progress is saved), or with an error when a level cannot be played.
class AutoplayRun {
public:
    AutoplayRun(Engine::App& app, Engine::World& world, Game::Main& main, AutoplayOptions options);

    /// Runs to the end. `onFrame`, when given, is called after every frame; returning false stops
    /// the run there. Lines go to `out` when it is not null.
    bool Run(std::FILE* out = nullptr, const std::function<bool(const AutoplayRun&)>& onFrame = {});

    /// The same run a frame at a time, for a loop the caller drives: `Begin` hands the App the
    /// bot's input, each `Step` runs one frame (false, running none, once the run is over), and
    /// `End` takes the input back.
    void Begin();
    bool Step(std::FILE* out = nullptr);
    void End();

    const std::vector<AutoplayLevelResult>& Results() const { return results; }
    /// Empty unless the run stopped because a level could not be played.
    const std::string& Error() const { return error; }
    int Frames() const { return frames; }
    /// Wall-clock seconds of the last frame: the App's frame, and the bot's decision before it.
    double LastFrameCost() const { return lastFrameCost; }
    double LastBotCost() const { return lastBotCost; }
    double SimulatedSeconds() const;
    int TotalShots() const;
    std::string SummaryLine() const;
    static std::string ResultLine(const AutoplayLevelResult& result);

private:
    /// One frame: the bot's pointer, the App's frame, then the attempt bookkeeping.
    void Frame(std::FILE* out);
    void Track(std::FILE* out);

    Engine::App& app;
    Engine::World& world;
    Game::Main& main;
    AutoplayOptions options;
    AutoplayBot bot;
    Engine::ScriptedInput script;
    std::vector<AutoplayLevelResult> results;
    std::string error;
    int frames = 0;
    double lastFrameCost = 0.0;
    double lastBotCost = 0.0;
    int attemptLevelId = 0;  ///< instance id of the level being played; 0 for none
    bool attemptOpen = false;
    AutoplayLevelResult attempt;
    double attemptStart = 0.0;
    double noLevelSince = -1.0;
    int failsInARow = 0;
    bool finished = false;
};

/// The `--autoplay` run of the executable: plays, prints one line per attempt and a summary, and
/// returns the exit status (0 when every attempt could be played).
int RunAutoplay(Engine::App& app, Engine::World& world, Game::Main& main, const AutoplayOptions& options);
/// The end of such a run: prints its summary (and its error) and returns the exit status.
int AutoplayStatus(const AutoplayRun& run);

}  // namespace Brakefin
