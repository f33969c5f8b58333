#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Brakefin {

/// The run the command line asks for:
/// brakefin [--headless | --offscreen] [--frames N] [--fixed-dt SECONDS] [--data-dir DIR]
///          [--screenshot PATH] [--autoplay LEVELS] [--level N] [--seed N] [--log FILE]
/// Values follow their flag ("--frames 10") or an equals sign ("--frames=10").
struct CommandLine {
    enum class Mode { Default, Headless, Offscreen };

    /// The shortest frame time `--fixed-dt` takes, seconds: below it a run simulates so little per
    /// frame that it seems to hang.
    static constexpr float minimumFixedDt = 0.001f;
    /// Seconds per frame of a headless run without `--fixed-dt`: it runs unpaced, so real time
    /// between frames means nothing.
    static constexpr float headlessFrameTime = 1.0f / 60.0f;

    Mode mode = Mode::Default;
    std::optional<int> frames;           ///< stop after this many frames
    std::optional<float> fixedDt;        ///< seconds per frame instead of real time
    std::string dataDir;                 ///< settings store and logs; empty = the user's data folder
    std::string screenshotPath;          ///< PNG of the last frame
    std::optional<int> autoplayLevels;
    std::optional<int> level;            ///< start at this level of the assigned table, 1-based
    std::optional<std::uint32_t> seed;
    std::string logFile;
    bool help = false;

    /// Fills `out` from the arguments after the program name. False with `error` naming the
    /// offending flag or value.
    static bool Parse(const std::vector<std::string>& arguments, CommandLine& out, std::string& error);
    static std::string Usage();
};

}  // namespace Brakefin
