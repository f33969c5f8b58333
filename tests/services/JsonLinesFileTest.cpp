// The JSON-lines writer behind the analytics and attribution stand-ins: what it does with a file
// an earlier run left torn, and with a line the disk takes only part of.

#include "services/sdk/JsonLinesFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ServicesTestSupport.h"
#include "services/sdk/AnalyticsBackend.h"
#include "services/sdk/AttributionSdk.h"

namespace {

using Norvik::Sdk::JsonLinesFile;
using ServicesTest::LogCapture;
using ServicesTest::TempFolder;

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

/// Every line of the file, each of which must be one JSON object; the file must end in a newline.
std::vector<Engine::Json> ParsedLines(const std::filesystem::path& file) {
    std::string text = ReadAll(file);
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "the file does not end in a newline";
    std::vector<Engine::Json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        Engine::Json parsed = Engine::Json::parse(line, nullptr, false);
        EXPECT_TRUE(parsed.is_object()) << "not a JSON object: '" << line << "'";
        lines.push_back(parsed);
    }
    return lines;
}

constexpr const char* kWholeLine = R"({"time":"2024-05-01T12:00:00.000Z","event":"level_start"})";
constexpr const char* kTornLine = R"({"time":"2024-05-01T12:00:01.000Z","event":"level_e)";

TEST(JsonLinesFile, TheNextLineNeverGluesOntoWhatAnEarlierRunLeft) {
    struct Case {
        const char* label;
        std::string before;
        std::vector<std::string> eventsKept;  ///< the "event" of each line before the new one
        int warnings;                         ///< a torn line removed is said
    };
    const std::string whole = kWholeLine, torn = kTornLine;
    for (const Case& c : {Case{"no file", "", {}, 0}, Case{"ends in a newline", whole + "\n", {"level_start"}, 0},
                          Case{"whole last line without its newline", whole, {"level_start"}, 0},
                          Case{"torn last line", whole + "\n" + torn, {"level_start"}, 1},
                          Case{"only a torn line", torn, {}, 1},
                          Case{"a torn line of a single brace", whole + "\n{", {"level_start"}, 1}}) {
        TempFolder folder;
        const auto file = folder.Path() / "events.jsonl";
        if (!c.before.empty()) WriteAll(file, c.before);
        LogCapture log;
        JsonLinesFile writer(file);
        writer.Append({{"event", "first_of_this_run"}});
        writer.Append({{"event", "second_of_this_run"}});

        std::vector<Engine::Json> lines = ParsedLines(file);
        std::vector<std::string> events;
        for (const auto& line : lines) events.push_back(line.value("event", "?"));
        std::vector<std::string> expected = c.eventsKept;
        expected.push_back("first_of_this_run");
        expected.push_back("second_of_this_run");
        EXPECT_EQ(events, expected) << c.label;
        EXPECT_EQ(log.Count(Engine::LogType::Warning, "torn last line"), c.warnings) << c.label;
        EXPECT_EQ(log.Count(Engine::LogType::Error), 0) << c.label;
    }
}

TEST(JsonLinesFile, BothStandInLogsMendATornFileBeforeTheirFirstLine) {
    TempFolder folder;
    const auto analytics = folder.Path() / Norvik::Sdk::DesktopAnalyticsBackend::fileName;
    const auto attribution = folder.Path() / Norvik::Sdk::DesktopAttributionSdk::fileName;
    WriteAll(analytics, std::string(kWholeLine) + "\n" + kTornLine);
    WriteAll(attribution, std::string(kWholeLine) + "\n" + kTornLine);

    Norvik::Sdk::DesktopAnalyticsBackend backend(folder.Path());
    backend.LogEvent("level_end", {});
    Engine::World world;  // the stand-in attributes on a later frame
    Norvik::Sdk::DesktopAttributionSdk sdk(folder.Path());
    Norvik::Sdk::AttributionConfig config;
    config.appToken = "app-token";
    sdk.Start(config);

    auto analyticsLines = ParsedLines(analytics);
    ASSERT_EQ(analyticsLines.size(), 2u);
    EXPECT_EQ(analyticsLines[1].value("event", ""), "level_end");
    auto attributionLines = ParsedLines(attribution);
    ASSERT_EQ(attributionLines.size(), 2u);
    EXPECT_EQ(attributionLines[1].value("session_start", ""), "app-token");
}

/// Caps the size of files this process writes, as a full disk would, while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);  // a write past the cap fails instead
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit capped = previous;
        capped.rlim_cur = bytes;
        applied = setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool applied = false;

private:
    rlimit previous{};
    void (*previousHandler)(int) = SIG_DFL;
};

TEST(JsonLinesFile, ALineTheDiskTakesOnlyPartOfIsTakenBackOff) {
    TempFolder folder;
    const auto file = folder.Path() / "events.jsonl";
    const std::string before = std::string(kWholeLine) + "\n";
    WriteAll(file, before);
    LogCapture log;
    JsonLinesFile writer(file);
    {
        // Room for 20 more bytes: the kernel writes that much of the line, then refuses the rest.
        FileSizeLimit limit(before.size() + 20);
        ASSERT_TRUE(limit.applied);
        writer.Append({{"event", "cut_short"}});
        writer.Append({{"event", "cut_short_again"}});
    }
    EXPECT_EQ(ReadAll(file), before) << "the part written was not undone";
    EXPECT_EQ(log.Count(Engine::LogType::Error, "cannot write the file"), 1) << "reported once, not per line";

    writer.Append({{"event", "after_space_was_freed"}});
    std::vector<Engine::Json> lines = ParsedLines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].value("event", ""), "after_space_was_freed");
}

}  // namespace
