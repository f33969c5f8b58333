#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Brakefin {

/// The run the command line asks for:
/// brakefin [--headless | --offscreen] [--frames N] [--fixed-dt SECONDS] [--data-dir DIR]
///          [--screenshot PATH] [--autoplay LEVELS] [--seed N] [--log FILE]
/// Values follow their flag ("--frames 10") or an equals sign ("--frames=10").
struct CommandLine {
    enum class Mode { Default, Headless, Offscreen };

    Mode mode = Mode::Default;
    std::optional<int> frames;           ///< stop after this many frames
    std::optional<float> fixedDt;        ///< seconds per frame instead of real time
    std::string dataDir;                 ///< settings store and logs; empty = the user's data folder
    std::string screenshotPath;          ///< PNG of the last frame
    std::optional<int> autoplayLevels;
    std::optional<std::uint32_t> seed;
    std::string logFile;
    bool help = false;

    /// Fills `out` from the arguments after the program name. False with `error` naming the
    /// offending flag or value.
    static bool Parse(const std::vector<std::string>& arguments, CommandLine& out, std::string& error);
    static std::string Usage();
};

}  // namespace Brakefin
