/*
 * Turns the program's arguments into a filled option record, or into a one-sentence error at the
 * first problem. One pass over the arguments splits off an inline `=value`, picks the branch for
 * the flag, fetches and checks its value and stores it. Rules that involve two flags wait until
 * the pass is over, so the order of flags does not matter. A repeated option keeps its last value,
 * and after a failure the output may hold the options accepted before it.
 */
#include "app/CommandLine.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Brakefin {

namespace {
// The whole text has to be the number: "12x" stops before the end and is refused, as are blanks, a
// leading plus and values too large for `T`. `value` may have been written even when the result is
// false ("12x" leaves 12), so callers must check the result first.
template <class T>
bool ParseInteger(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    auto [next, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && next == end && !text.empty();
}

bool ParseSeconds(const std::string& text, float& value) {
    // strtof rather than from_chars, whose float overload not every target's library has; the
    // blanks, plus sign and hex that strtof also takes are refused, as from_chars refuses them.
    if (text.empty() || text.find_first_of(" \t\n\v\f\r+xX") != std::string::npos) return false;
    char* next = nullptr;
    // `strtof` sets `errno` on a range error but does not clear it on success, so an old ERANGE
    // would refuse a good number.
    errno = 0;
    float parsed = std::strtof(text.c_str(), &next);
    // Comparing with the full size refuses trailing text such as "0.5s" as well as an embedded
    // null character. "inf" and "nan" parse to the end and are caught by `isfinite`. Negative
    // numbers pass; the caller's minimum has to refuse them.
    if (next != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}
}  // namespace

std::string CommandLine::Usage() {
    // The limits are spelled out here and again in the error messages of `Parse`, apart from the
    // constants and types that enforce them, so a change to `minimumFixedDt` has to be carried
    // into both texts.
    return "usage: brakefin [--headless | --offscreen] [--frames N] [--fixed-dt SECONDS] [--data-dir DIR]\n"
           "                [--screenshot PATH] [--autoplay LEVELS] [--level N] [--seed N] [--log FILE]\n"
           "  --headless         run without any GL context, unpaced (1/60 s frames unless --fixed-dt)\n"
           "  --offscreen        render without a display\n"
           "  --frames N         stop after N frames\n"
           "  --fixed-dt SECONDS use this frame time instead of real time (at least 0.001)\n"
           "  --data-dir DIR     folder of the settings store and the analytics and attribution logs\n"
           "  --screenshot PATH  write the last frame as PNG (with --autoplay: the run's last frame)\n"
           "  --autoplay LEVELS  let the bot play that many levels, then exit\n"
           "  --level N          start at level N (1-based) of the assigned level table\n"
           "  --seed N           seed of the random generator (0 .. 4294967295)\n"
           "  --log FILE         also write the log to FILE\n";
}

bool CommandLine::Parse(const std::vector<std::string>& arguments, CommandLine& out, std::string& error) {
    out = {};
    bool headless = false, offscreen = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string flag = arguments[i];
        std::optional<std::string> inlineValue;
        // Only the first equals sign splits, so "--log=a=b.txt" gives the path "a=b.txt".
        // Arguments with a single dash are not split, which makes "-h=1" an unknown argument.
        if (auto equals = flag.find('='); flag.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = flag.substr(equals + 1);
            flag = flag.substr(0, equals);
        }
        // An inline value wins; otherwise the next argument is consumed by advancing the loop's
        // own `i`. That argument is taken even if it looks like a flag: "--log --headless" logs to
        // a file called "--headless". Call it at most once per flag, or a second argument is
        // swallowed.
        auto value = [&](std::string& text) {
            if (inlineValue) {
                text = *inlineValue;
                return true;
            }
            if (i + 1 >= arguments.size()) {
                error = flag + " needs a value";
                return false;
            }
            text = arguments[++i];
            return true;
        };
        // Refuses "--headless=1" rather than ignoring the value, and even an empty one as in
        // "--headless=".
        auto noValue = [&] {
            if (!inlineValue) return true;
            error = flag + " takes no value";
            return false;
        };
        std::string text;
        if (flag == "--headless") {
            if (!noValue()) return false;
            headless = true;
        } else if (flag == "--offscreen") {
            if (!noValue()) return false;
            offscreen = true;
        } else if (flag == "--help" || flag == "-h") {
            if (!noValue()) return false;
            // Parsing goes on after this, so a later mistake still makes `Parse` return false with
            // `help` already set.
            out.help = true;
        } else if (flag == "--frames") {
            int frames = 0;
            if (!value(text)) return false;
            if (!ParseInteger(text, frames) || frames < 1) {
                error = "--frames needs a whole number of at least 1, got '" + text + "'";
                return false;
            }
            out.frames = frames;
        } else if (flag == "--fixed-dt") {
            float seconds = 0.0f;
            if (!value(text)) return false;
            // The parse must come first in the condition, because `seconds` stays 0 when it fails.
            if (!ParseSeconds(text, seconds) || seconds < minimumFixedDt) {
                error = "--fixed-dt needs a number of seconds of at least 0.001 (1000 frames a second), got '" + text + "'";
                return false;
            }
            out.fixedDt = seconds;
        } else if (flag == "--data-dir" || flag == "--screenshot" || flag == "--log") {
            if (!value(text)) return false;
            // An empty path has to be refused here because an empty `screenshotPath` means below
            // that no screenshot was asked for.
            if (text.empty()) {
                error = flag + " needs a non-empty path";
                return false;
            }
            (flag == "--data-dir" ? out.dataDir : flag == "--screenshot" ? out.screenshotPath : out.logFile) = text;
        } else if (flag == "--autoplay") {
            int levels = 0;
            if (!value(text)) return false;
            if (!ParseInteger(text, levels) || levels < 1) {
                error = "--autoplay needs a whole number of levels of at least 1, got '" + text + "'";
                return false;
            }
            out.autoplayLevels = levels;
        } else if (flag == "--level") {
            int level = 0;
            if (!value(text)) return false;
            if (!ParseInteger(text, level) || level < 1) {
                error = "--level needs a level number of at least 1, got '" + text + "'";
                return false;
            }
            out.level = level;
        } else if (flag == "--seed") {
            std::uint32_t seed = 0;
            if (!value(text)) return false;
            // The unsigned 32-bit type does the range check: 4294967296 overflows and "-1" is
            // refused, since a minus sign is not accepted for unsigned types. Zero is a valid
            // seed, so there is no lower limit to test.
            if (!ParseInteger(text, seed)) {
                error = "--seed needs a whole number from 0 to 4294967295, got '" + text + "'";
                return false;
            }
            out.seed = seed;
        } else {
            // Quotes the argument as it was typed, including any "=value" that was cut from
            // `flag`. No value has been consumed on this path, so `i` still points at it.
            error = "unknown argument '" + arguments[i] + "'";
            return false;
        }
    }
    if (headless && offscreen) {
        error = "--headless and --offscreen exclude each other";
        return false;
    }
    if (headless && !out.screenshotPath.empty()) {
        error = "--screenshot needs rendering; use --offscreen instead of --headless";
        return false;
    }
    // At most one of the two flags can be set by now, so the order of the tests does not decide
    // anything.
    out.mode = headless ? Mode::Headless : offscreen ? Mode::Offscreen : Mode::Default;
    return true;
}

}  // namespace Brakefin
