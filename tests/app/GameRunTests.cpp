// The executable run as a player, a tester or a script runs it: exit status and messages of whole
// runs on data folders of their own.

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

/// A fresh folder in the build tree (the same file system as the executable, so it can be linked
/// into the folder), removed with everything in it.
class RunFolder {
public:
    RunFolder() {
        // `mkdtemp` replaces the six X characters in place, so it needs a writable string and the
        // final name is read back from it.
        std::string pattern = (fs::path(BRAKEFIN_BINARY_DIR) / "game-run-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~RunFolder() {
        // The `error_code` overload keeps the destructor from throwing, so a failed removal does
        // not end the test program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    const fs::path& Path() const { return path; }

private:
    fs::path path;
};

struct Outcome {
    int status = -1;     ///< exit status; -1 when the process did not exit normally
    std::string output;  ///< standard output and error together
};

// Inside single quotes the shell leaves every character alone except the quote itself, which is
// written by closing, escaping and reopening: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

Outcome RunExecutable(const fs::path& executable, const std::vector<std::string>& arguments) {
    // `popen` hands the line to a shell, where the leading assignments apply to this command only.
    // They pick silent audio drivers, so a run needs no sound device.
    std::string command = "ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy " + Quoted(executable.string());
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    // The pipe carries standard output only, so errors are merged into it for the message checks.
    command += " 2>&1";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[4096];
    // The output is drained to its end before `pclose`. Otherwise a child with much to say would
    // block on a full pipe.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) outcome.output.append(buffer, n);
    const int status = pclose(pipe);
    // Without a normal exit the status stays -1, which equals none of the statuses expected below.
    if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    return outcome;
}

Outcome RunGame(const std::vector<std::string>& arguments) { return RunExecutable(BRAKEFIN_EXECUTABLE, arguments); }

bool Mentions(const Outcome& outcome, const std::string& text) { return outcome.output.find(text) != std::string::npos; }

TEST(GameRun, LevelFlagStartsThereAndTheProgressGoesOnFromIt) {
    RunFolder data;
    const std::string folder = data.Path().string();
    Outcome started = RunGame({"--headless", "--frames", "3", "--level", "4", "--data-dir", folder});
    EXPECT_EQ(started.status, 0) << started.output;
    // The flag counts levels from 1 and the log from 0, so level 4 appears as index 3.
    EXPECT_TRUE(Mentions(started, "level index 3")) << started.output;
    // This run shares the folder but has no `--level`, so index 3 can only come from what the
    // first run saved.
    Outcome again = RunGame({"--headless", "--frames", "3", "--data-dir", folder});
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_TRUE(Mentions(again, "level index 3")) << "the start is saved as the progress\n" << again.output;
}

TEST(GameRun, HeadlessRunsStepTheDefaultFrameTime) {
    RunFolder data;
    Outcome outcome = RunGame({"--headless", "--frames", "600", "--data-dir", data.Path().string()});
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    // 600 frames in 10.000 s is a step of 1/60 s.
    EXPECT_TRUE(Mentions(outcome, "ran 600 frames (10.000 s simulated)")) << outcome.output;
}

TEST(GameRun, WhatCannotRunEndsWithAMessageAndAFailureStatus) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* mentions;
    };
    // Status 2 goes with arguments refused for their value, status 1 with a well-formed level
    // number that the level table does not hold. The last two rows check that plain and autoplay
    // runs agree.
    const Case cases[] = {
        {{"--headless", "--fixed-dt", "1e-30", "--autoplay", "1"}, 2, "--fixed-dt needs a number of seconds of at least 0.001"},
        {{"--headless", "--level", "0"}, 2, "--level needs a level number of at least 1"},
        {{"--headless", "--frames", "3", "--level", "1000"}, 1, "level 1000 is not in the level table"},
        {{"--headless", "--autoplay", "1", "--level", "1000"}, 1, "level 1000 is not in the level table"},
    };
    for (const Case& c : cases) {
        // Each row gets a new folder, so progress saved by one cannot change the next.
        RunFolder data;
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--data-dir", data.Path().string()});
        Outcome outcome = RunGame(arguments);
        EXPECT_EQ(outcome.status, c.status) << c.mentions << "\n" << outcome.output;
        EXPECT_TRUE(Mentions(outcome, c.mentions)) << outcome.output;
        // The summary line must be missing, or the run would have played on in spite of the error.
        EXPECT_FALSE(Mentions(outcome, "ran 3 frames")) << c.mentions << "\n" << outcome.output;
    }
}

TEST(GameRun, AGameWhoseLevelsCannotLoadFailsInPlainAndAutoplayRuns) {
    // The executable reads the resources beside it: a copy of them without the level files.
    RunFolder install;
    const fs::path executable = install.Path() / "brakefin";
    std::error_code linkError;
    // A hard link avoids copying the executable but works only within one file system; the copy
    // below covers a refusal.
    fs::create_hard_link(BRAKEFIN_EXECUTABLE, executable, linkError);
    if (linkError) fs::copy_file(BRAKEFIN_EXECUTABLE, executable);
    fs::copy(BRAKEFIN_RESOURCE_DIR, install.Path() / "resources", fs::copy_options::recursive);
    // Only the contents are removed. The Levels folder itself stays, now empty.
    for (const auto& entry : fs::directory_iterator(install.Path() / "resources" / "Levels")) fs::remove_all(entry.path());

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--headless", "--frames", "600"}, std::vector<std::string>{"--headless", "--autoplay", "1"}}) {
        // With a new data folder there is no saved progress, hence index 0 in the expected
        // message.
        RunFolder data;
        std::vector<std::string> withData = arguments;
        withData.insert(withData.end(), {"--data-dir", data.Path().string()});
        Outcome outcome = RunExecutable(executable, withData);
        // The last argument, "600" or "1", tells in a failure message which of the two runs it
        // was.
        EXPECT_EQ(outcome.status, 1) << arguments.back() << "\n" << outcome.output;
        EXPECT_TRUE(Mentions(outcome, "the level could not be loaded: レベルがないよ!! levelIndex=0")) << outcome.output;
        EXPECT_FALSE(Mentions(outcome, "ran 600 frames")) << outcome.output;
    }
}

TEST(GameRun, AutoplayWritesTheScreenshotOfItsLastFrame) {
    RunFolder data;
    // The picture lies beside the game's data folder, inside the temporary folder, and goes away
    // with it.
    const fs::path picture = data.Path() / "last.png";
    // Three frames are too few to finish a level: the run fails, and still leaves its picture.
    Outcome outcome = RunGame({"--offscreen", "--autoplay", "1", "--frames", "3", "--screenshot", picture.string(),
                               "--data-dir", (data.Path() / "data").string()});
    // Without the autoplay summary the run never started: no offscreen GL context here.
    if (!Mentions(outcome, "autoplay: 0 levels played")) GTEST_SKIP() << outcome.output;
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_TRUE(Mentions(outcome, "stopped after 3 frames")) << outcome.output;
    std::ifstream file(picture, std::ios::binary);
    // A PNG file starts with a fixed signature of 8 bytes. If the picture is missing, the read
    // leaves the zero bytes in place and the comparison fails.
    std::string signature(8, '\0');
    file.read(signature.data(), 8);
    EXPECT_EQ(signature, "\x89PNG\r\n\x1a\n") << outcome.output;
}

}  // namespace
