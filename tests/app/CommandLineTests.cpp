/*
 * Checks how command-line arguments become options, without starting the game. One test covers the
 * values left by an empty line, one the accepted spellings and limits, and one a table of refused
 * inputs. Accepted lines go through `ParseOk`, which reports a refusal as a test failure, while
 * the table calls the parser directly because it needs the error text.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace Brakefin {

namespace {
// The expectation is not fatal: after a refusal the test goes on with whatever options were filled
// in, and the parser's message is printed with the failure.
CommandLine ParseOk(const std::vector<std::string>& arguments) {
    CommandLine options;
    std::string error;
    EXPECT_TRUE(CommandLine::Parse(arguments, options, error)) << error;
    return options;
}
}  // namespace

TEST(CommandLine, EmptyRunsInTheDefaultMode) {
    CommandLine options = ParseOk({});
    EXPECT_EQ(options.mode, CommandLine::Mode::Default);
    // Frame count and step are optionals, so "not given" stays distinct from any number.
    EXPECT_FALSE(options.frames);
    EXPECT_FALSE(options.fixedDt);
    EXPECT_TRUE(options.screenshotPath.empty());
}

TEST(CommandLine, ReadsEveryFlagInBothSpellings) {
    // 4294967295 is the largest unsigned 32-bit value, so the seed is tested at its upper edge.
    CommandLine spaced = ParseOk({"--offscreen", "--frames", "12", "--fixed-dt", "0.02", "--data-dir", "/tmp/d",
                                  "--screenshot", "out.png", "--seed", "4294967295", "--log", "run.log"});
    CommandLine joined = ParseOk({"--offscreen", "--frames=12", "--fixed-dt=0.02", "--data-dir=/tmp/d",
                                  "--screenshot=out.png", "--seed=4294967295", "--log=run.log"});
    // Both results pass through the same checks, which proves that "--flag value" and
    // "--flag=value" mean the same.
    for (const CommandLine& o : {spaced, joined}) {
        EXPECT_EQ(o.mode, CommandLine::Mode::Offscreen);
        EXPECT_EQ(o.frames, 12);
        EXPECT_FLOAT_EQ(*o.fixedDt, 0.02f);
        EXPECT_EQ(o.dataDir, "/tmp/d");
        EXPECT_EQ(o.screenshotPath, "out.png");
        EXPECT_EQ(o.seed, 4294967295u);
        EXPECT_EQ(o.logFile, "run.log");
    }
    EXPECT_EQ(ParseOk({"--headless", "--autoplay", "3"}).autoplayLevels, 3);
    EXPECT_EQ(ParseOk({"--headless", "--level", "7"}).level, 7);
    EXPECT_EQ(ParseOk({"--level=1"}).level, 1);
    EXPECT_FALSE(ParseOk({}).level);
    // The lower limit itself is accepted; 0.0009 in the table of refusals is just below it.
    EXPECT_FLOAT_EQ(*ParseOk({"--fixed-dt", "0.001"}).fixedDt, CommandLine::minimumFixedDt);
    EXPECT_EQ(ParseOk({"--headless"}).mode, CommandLine::Mode::Headless);
}

TEST(CommandLine, RefusesBadInputNamingTheFlag) {
    struct Case {
        std::vector<std::string> arguments;
        const char* mentions;
    };
    // Each row pairs a refused line with text its error must contain. Several sit on an edge:
    // "10x" starts as a valid number, "99999999999" exceeds a 32-bit integer, 4294967296 is one
    // past the largest seed, and a seed of -1 must not wrap round to a large one.
    const Case cases[] = {
        {{"--frames"}, "--frames"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "ten"}, "--frames"},
        {{"--frames", "10x"}, "--frames"},
        {{"--fixed-dt", "-0.1"}, "--fixed-dt"},
        {{"--fixed-dt", "nan"}, "--fixed-dt"},
        {{"--fixed-dt", "0"}, "at least 0.001"},
        {{"--fixed-dt", "1e-30"}, "at least 0.001"},
        {{"--fixed-dt", "0.0009"}, "at least 0.001"},
        {{"--level"}, "--level"},
        {{"--level", "0"}, "--level"},
        {{"--level", "-3"}, "--level"},
        {{"--level", "two"}, "--level"},
        {{"--level", "99999999999"}, "--level"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--autoplay", "0"}, "--autoplay"},
        {{"--screenshot", ""}, "--screenshot"},
        {{"--headless", "--offscreen"}, "exclude"},
        {{"--headless", "--screenshot", "a.png"}, "--screenshot"},
        {{"--headless=yes"}, "--headless"},
        {{"--fullscreen"}, "--fullscreen"},
        {{"frames"}, "frames"},
    };
    for (const Case& c : cases) {
        CommandLine options;
        std::string error;
        EXPECT_FALSE(CommandLine::Parse(c.arguments, options, error)) << c.arguments.front();
        // The match is a substring, so the rest of the wording may change as long as the flag or
        // limit is still named.
        EXPECT_NE(error.find(c.mentions), std::string::npos) << "error '" << error << "' for " << c.arguments.front();
    }
}

}  // namespace Brakefin
