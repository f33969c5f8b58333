/*
 * Runs SystemService against temporary folders and checks what it stores, reports and logs. Most
 * tests build a HubRun on a TempFolder, start the hub, advance simulated frames and then compare
 * three views: the hub's getters, the analytics events read back through the run, and the record
 * text read through a separate store on the same folder. Seeding a record or replacing a
 * collaborator has to happen before Start, which reads the record and draws the test groups.
 * Display rate, pipeline asset and data folder are process-wide, so tests that change them put
 * them back at the end.
 */
#include "services/SystemService.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ServicesTestSupport.h"
#include "engine/platform/Application.h"
#include "engine/platform/Display.h"
#include "engine/render/RenderPipelineAsset.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/storage/DataFolder.h"

namespace {

using Norvik::HyperCasual::SaveData;
using Norvik::HyperCasual::SystemService;
using ServicesTest::AdPlayingSwitch;
using ServicesTest::FourTests;
using ServicesTest::HubRun;
using ServicesTest::LogCapture;
using ServicesTest::ReadJsonLines;
using ServicesTest::TempFolder;

/// A game progress record.
struct Progress {
    std::int32_t levelIndex = 0;
    std::string name;
    // The keys named here are the ones that appear in the stored JSON, for example
    // {"levelIndex":7,"name":"弓"}. Renaming one breaks the literal texts that the save tests
    // compare or seed.
    void Describe(Engine::Fields& f) {
        f("levelIndex", levelIndex);
        f("name", name);
    }
};

// Opens its own store on the folder instead of asking the hub, so the result is what was really
// saved and not what the hub holds in memory. A missing key gives an empty string.
std::string StoredText(const std::filesystem::path& folder) {
    Engine::KeyValueStore store(folder);
    return store.GetString(SystemService::saveDataKey, "");
}

// Seeds the hub's record before a run starts. The ASSERT leaves only this helper when the save
// fails; the calling test is marked failed but carries on.
void Store(const std::filesystem::path& folder, const std::string& text) {
    Engine::KeyValueStore store(folder);
    store.SetString(SystemService::saveDataKey, text);
    ASSERT_TRUE(store.Save());
}

// A text that does not parse marks the test as failed but still returns the record, so callers go
// on comparing fields and may report further mismatches.
SaveData StoredRecord(const std::filesystem::path& folder) {
    SaveData record;
    EXPECT_TRUE(Engine::Records::FromText(StoredText(folder), record));
    return record;
}

// The first run sits in its own scope so that its hub is gone before the second one opens the same
// folder. The second start has to find the record, keep the groups and stay silent about a first
// open.
TEST(SystemServiceStart, FirstStartThenSecondStartOnTheSameStore) {
    TempFolder folder;
    std::vector<std::string> firstGroups;
    {
        FourTests tests;
        HubRun run(folder.Path());
        int assigned = 0;
        // The callback counts how often groups are drawn: once on an empty store, and not at all
        // in the second run below, where the stored record already has its groups.
        run.Start(tests.CreateEntries(), [&] { ++assigned; });
        EXPECT_EQ(assigned, 1);
        // Drawn and stored before the first frame.
        SaveData stored = StoredRecord(folder.Path());
        EXPECT_TRUE(stored.testGroupAssigned);
        EXPECT_EQ(stored.testGroupValues.size(), 4u);
        EXPECT_FALSE(stored.firstOpenTime.empty());
        EXPECT_EQ(stored.msaa, 1);
        EXPECT_FLOAT_EQ(stored.urpDpi, 250.0f);
        firstGroups = stored.testGroupValues;

        run.Frames(3);
        auto opens = run.Events("nv_first_open");
        ASSERT_EQ(opens.size(), 1u);
        std::int64_t installTime = opens[0]["params"]["install_time"];
        EXPECT_GT(installTime, 0);
        // The install time is in microseconds, so a remainder of 0 by 1,000,000 means it carries
        // no fraction of a second.
        EXPECT_EQ(installTime % 1'000'000, 0) << "whole seconds";
        auto properties = run.UserProperties();
        ASSERT_EQ(properties.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(properties[i]["user_property"], "test_group_" + std::to_string(i));
            EXPECT_EQ(properties[i]["value"], firstGroups[i]);
        }
    }
    FourTests tests;
    HubRun run(folder.Path());
    int assigned = 0;
    run.Start(tests.CreateEntries(), [&] { ++assigned; });
    run.Frames(3);
    EXPECT_EQ(assigned, 0);
    // Events reads what both runs left in the folder, so the totals here are cumulative: 1 + 0
    // first opens, and 4 + 4 = 8 user properties below.
    EXPECT_EQ(run.Events("nv_first_open").size(), 1u) << "only the first run's";
    EXPECT_EQ(run.hub->GetSaveData().testGroupValues, firstGroups);
    EXPECT_EQ(run.UserProperties().size(), 8u) << "each run reports the stored groups once";
}

// An empty object is still a readable record, so this is not a first start. Absent fields take
// their defaults, and because testGroupAssigned defaults to false the groups are drawn anyway.
TEST(SystemServiceStart, EmptyObjectRecordGetsDefaultsAndNoFirstOpen) {
    TempFolder folder;
    Store(folder.Path(), "{}");
    HubRun run(folder.Path());
    run.Start();
    run.Frames(2);
    EXPECT_EQ(run.hub->MsaaSamples(), 1);
    EXPECT_FLOAT_EQ(run.hub->ScreenDpi(), 250.0f);
    EXPECT_TRUE(run.hub->GetSaveData().vibrationEnabled);
    EXPECT_TRUE(run.Events("nv_first_open").empty());
    EXPECT_TRUE(run.hub->GetSaveData().testGroupAssigned) << "groups are drawn while the flag is false";
}

// Zero is present in the text, so field defaults do not help; the start itself has to replace it
// with 1 and 250. The play time of 77.5 shows that the rest of the record survives, and it can be
// compared exactly because no frame has run.
TEST(SystemServiceStart, StoredMsaaAndDpiOfZeroAreRepaired) {
    TempFolder folder;
    Store(folder.Path(), R"({"totalPlayTime": 77.5, "msaa": 0, "urpDpi": 0, "testGroupAssigned": true})");
    HubRun run(folder.Path());
    run.Start();
    EXPECT_EQ(run.hub->MsaaSamples(), 1);
    EXPECT_FLOAT_EQ(run.hub->ScreenDpi(), 250.0f);
    EXPECT_DOUBLE_EQ(run.hub->GetSaveData().totalPlayTime, 77.5);
}

TEST(SystemServiceStart, UnreadableRecordIsLoggedReplacedAndKeptAside) {
    // Three ways to be unreadable: an object cut off in the middle, valid JSON that is an array
    // and not an object, and text that is no JSON at all. Each one is treated as a first start,
    // unlike the empty object above.
    for (std::string corrupt : {std::string(R"({"totalPlayTime": 12, "vibr)"), std::string("[1, 2]"), std::string("not json")}) {
        TempFolder folder;
        Store(folder.Path(), corrupt);
        LogCapture log;
        // The capture is created before the run so that the exception logged during Start is
        // counted.
        HubRun run(folder.Path());
        run.Start();
        EXPECT_EQ(log.Count(Engine::LogType::Exception, "SaveData does not parse"), 1) << corrupt;
        run.Frames(2);
        EXPECT_EQ(run.Events("nv_first_open").size(), 1u) << corrupt;
        EXPECT_TRUE(run.hub->GetSaveData().testGroupAssigned);
        // Overwritten by the save of the A/B draw; the old text stays readable elsewhere.
        EXPECT_NO_THROW(StoredRecord(folder.Path())) << corrupt;
        EXPECT_TRUE(StoredRecord(folder.Path()).testGroupAssigned);
        // The original text is kept byte for byte under a second key, so a player's damaged record
        // can still be examined after the main key has been overwritten.
        EXPECT_EQ(run.store->GetString(SystemService::unreadableSaveDataKey), corrupt);
    }
}

// Contrast with the unreadable record: here the JSON is sound and one value has the wrong type.
// Only msaa falls back to its default of 1, with a warning that names it, while play time and the
// drawn group A_x stay.
TEST(SystemServiceStart, AFieldOfTheWrongTypeLosesOnlyThatField) {
    TempFolder folder;
    Store(folder.Path(), R"({"totalPlayTime": 42, "msaa": "four", "testGroupAssigned": true, "testGroupValues": ["A_x"]})");
    LogCapture log;
    HubRun run(folder.Path());
    run.Start();
    run.Frames(2);
    // The stored 42 seconds plus the two frames just run, which shows that counting resumes from
    // the loaded value and does not begin again at zero.
    EXPECT_DOUBLE_EQ(run.hub->GetSaveData().totalPlayTime, 42.0 + 2 * HubRun::frameTime);
    EXPECT_EQ(run.hub->MsaaSamples(), 1);
    EXPECT_EQ(run.hub->GetSaveData().testGroupValues, std::vector<std::string>{"A_x"});
    EXPECT_TRUE(run.Events("nv_first_open").empty());
    EXPECT_GE(log.Count(Engine::LogType::Warning, "msaa"), 1);
}

TEST(SystemServiceStart, AStoreThatCannotBeOpenedRunsInMemory) {
    TempFolder folder;
    // A regular file takes the path where the store wants a folder, which makes opening fail
    // without relying on permissions.
    std::filesystem::path notAFolder = folder.Path() / "occupied";
    { std::ofstream(notAFolder) << "a file where the store's folder should be"; }
    HubRun run(folder.Path());
    run.store = std::make_unique<Engine::KeyValueStore>(notAFolder);
    // The hub keeps its own reference to the store, so it must be pointed at the replacement
    // before Start; otherwise it would still refer to the one just released.
    run.hub->store = run.store.get();
    ASSERT_FALSE(run.store->IsPersistent());
    run.Start(FourTests().CreateEntries());
    run.Frames(2);
    EXPECT_EQ(run.Events("nv_first_open").size(), 1u);
    EXPECT_TRUE(run.hub->SaveUserData(Progress{3, "x"}));
    EXPECT_EQ(run.hub->LoadUserData<Progress>().levelIndex, 3) << "the run goes on from memory";
    // The failed open must not delete or replace the file that was in the way.
    EXPECT_TRUE(std::filesystem::is_regular_file(notAFolder));
}

TEST(SystemServiceStart, ADebugBuildReportsNothingToTheAnalyticsBackEnd) {
#ifdef NDEBUG
    EXPECT_FALSE(Engine::Application::isDebugBuild()) << "an optimised build reports";
#else
    EXPECT_TRUE(Engine::Application::isDebugBuild()) << "a Debug build is a developer's build";
#endif
    {
        Engine::World world;
        EXPECT_EQ(world.CreateObject("SystemService")->AddComponent<SystemService>()->debugBuild,
                  Engine::Application::isDebugBuild())
            << "a hub follows the build it is part of";
    }
    for (bool debugBuild : {false, true}) {
        TempFolder folder;
        HubRun run(folder.Path());
        // Set explicitly in both directions so that the result does not depend on how the tests
        // were built, and before Start so that the start's own events are covered too.
        run.hub->debugBuild = debugBuild;
        run.Start(FourTests().CreateEntries());
        run.Play(1.0);
        run.hub->OnLevelStart({}, true, false, false);
        run.Play(1.0);
        // Checks all analytics lines, not just events: a debug run must leave nothing, including
        // the user properties for the test groups.
        EXPECT_EQ(run.AnalyticsLines().empty(), debugBuild) << "debug build " << debugBuild;
        EXPECT_EQ(run.Events("level_start").size(), debugBuild ? 0u : 1u) << "debug build " << debugBuild;
    }
}

TEST(SystemServiceStart, TargetFrameRateFollowsTheDisplayUpTo60) {
    struct Case {
        Engine::RefreshRate rate;
        int expected;
    };
    // The rate is a fraction: 60000/1001 is about 59.94 and has to come out as 60, not 59. Rates
    // of 90 and 120 are capped at 60, and 30 stays 30 because the display cannot show more.
    for (Case c : {Case{{60000, 1001}, 60}, {{90, 1}, 60}, {{120, 1}, 60}, {{30, 1}, 30}}) {
        Engine::Display::SetRefreshRateOverride(c.rate);
        TempFolder folder;
        LogCapture log;
        HubRun run(folder.Path());
        run.Start();
        EXPECT_EQ(Engine::Application::targetFrameRate(), c.expected) << c.rate.value();
        EXPECT_EQ(log.Count(Engine::LogType::Log, "SystemService.ManualStart: refreshRate=" + std::to_string(c.expected)), 1);
    }
    // The override is process-wide; left in place, the last case would hold later tests to 30 fps.
    Engine::Display::SetRefreshRateOverride(std::nullopt);
}

// --- play time, engagement, frame spike --------------------------------------------------------

TEST(SystemServiceTick, PlayTimeIsFrozenWhileAnAdPlays) {
    TempFolder folder;
    HubRun run(folder.Path());
    auto* ad = run.hub->gameObject()->AddComponent<AdPlayingSwitch>();
    run.hub->adService = Engine::Ref<Norvik::HyperCasual::IHubAdService>(ad, ad);
    run.Start();
    run.Play(1.0);
    // All three clocks are noted before the ad begins. They are compared for equality after five
    // seconds of ad, since a frozen clock must not move at all.
    double played = run.hub->GetSaveData().totalPlayTime;
    float level = run.hub->LevelTime(), interstitial = run.hub->InterstitialTimer();
    EXPECT_NEAR(played, 1.0, 1e-4);

    ad->playing = true;
    EXPECT_TRUE(run.hub->AdPlaying());
    run.Play(5.0);
    EXPECT_DOUBLE_EQ(run.hub->GetSaveData().totalPlayTime, played);
    EXPECT_FLOAT_EQ(run.hub->LevelTime(), level);
    EXPECT_FLOAT_EQ(run.hub->InterstitialTimer(), interstitial);

    ad->playing = false;
    run.Play(1.0);
    EXPECT_NEAR(run.hub->GetSaveData().totalPlayTime, 2.0, 1e-4);
    run.hub->OnLevelEnd("", true, false);
    run.Frames(1);
    auto ends = run.Events("level_end");
    ASSERT_EQ(ends.size(), 1u);
    // One second before the ad plus one after it gives 2.0; with the ad's five seconds counted it
    // would be 7.0. No level was started here, so level time runs from the hub's start.
    EXPECT_NEAR(ends[0]["params"]["level_time"].get<double>(), 2.0, 1e-3) << "ad time is not level time";
}

// A single frame of 2 seconds adds only 1/3 second of play time, so a stall or a return from the
// background does not inflate the total.
TEST(SystemServiceTick, ALongFrameCountsAsTheEnginesLargestStep) {
    TempFolder folder;
    HubRun run(folder.Path());
    run.Start();
    run.Frames(1, 2.0f);
    EXPECT_NEAR(run.hub->GetSaveData().totalPlayTime, 1.0 / 3.0, 1e-5);
}

TEST(SystemServiceTick, EngagementEvery30SecondsOfPlay) {
    TempFolder folder;
    HubRun run(folder.Path());
    run.Start();
    // 95 seconds pass the marks at 30, 60 and 90, hence three events. The tolerance of 0.02 below
    // leaves room for an event that falls on the first frame past its mark.
    run.Play(95.0);
    auto events = run.Events("nv_engagement");
    ASSERT_EQ(events.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(events[i]["params"]["total_play_time"].get<double>(), 30.0 * (i + 1), 0.02) << i;
}

TEST(SystemServiceTick, LevelEventsRestartTheEngagementCount) {
    struct Case {
        const char* hook;
        std::function<void(SystemService&)> call;
        bool restarts;
    };
    // The last two entries are the exceptions: failing a past level does not restart the count,
    // and neither does a level start whose second argument suppresses the event.
    std::vector<Case> cases = {
        {"OnLevelStart", [](SystemService& h) { h.OnLevelStart("", true, false, false); }, true},
        {"OnLevelEnd", [](SystemService& h) { h.OnLevelEnd("", true, false); }, true},
        {"OnLevelFail", [](SystemService& h) { h.OnLevelFail(true); }, true},
        {"OnPastLevelEnd", [](SystemService& h) { h.OnPastLevelEnd(true); }, true},
        {"OnPastLevelFail", [](SystemService& h) { h.OnPastLevelFail(true); }, false},
        {"OnLevelStart without event", [](SystemService& h) { h.OnLevelStart("", false, false, false); }, false},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        HubRun run(folder.Path());
        run.Start();
        run.Play(20.0);
        c.call(*run.hub);
        run.Play(15.0);  // 35 s in all, 15 s since the hook
        // Without a restart the count passed 30 seconds at 30 of 35, so one event exists already.
        // With a restart only 15 seconds have gone by and there is none.
        EXPECT_EQ(run.Events("nv_engagement").size(), c.restarts ? 0u : 1u) << c.hook;
        run.Play(15.5);  // 30.5 s since the hook
        // Both kinds end at one event. A restarted count has just reached 30.5 seconds, while an
        // unrestarted one stands at 50.5 in all and is still short of its second mark at 60.
        EXPECT_EQ(run.Events("nv_engagement").size(), 1u) << c.hook;
    }
}

TEST(SystemServiceLevels, EventParametersInOrder) {
    TempFolder folder;
    HubRun run(folder.Path());
    run.Start();
    run.hub->OnLevelStart("Level_3", true, true, false);
    // The third argument of OnLevelStart switched this on in the shared pipeline asset, which is
    // why the test turns it off again at the end.
    EXPECT_TRUE(Engine::GraphicsSettings::renderPipelineAsset()->supportsCameraOpaqueTexture);
    run.Play(2.0);
    run.hub->OnLevelEnd("Level_3", true, false);
    run.hub->OnLevelStart("", true, false, false);
    run.hub->OnLevelFail(true);
    run.Frames(1);

    // Collects parameter names in the order they were written, which works because Engine::Json
    // keeps insertion order. The comparisons below therefore fail on a reordered parameter as well
    // as on a missing one.
    auto keys = [](const Engine::Json& line) {
        std::vector<std::string> names;
        for (const auto& [key, value] : line["params"].items()) names.push_back(key);
        return names;
    };
    auto starts = run.Events("level_start");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(keys(starts[0]), (std::vector<std::string>{"level_name", "total_play_time"}));
    // An empty level name leaves the parameter out altogether; it is not sent as an empty string.
    EXPECT_EQ(keys(starts[1]), (std::vector<std::string>{"total_play_time"}));
    auto ends = run.Events("level_end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(keys(ends[0]), (std::vector<std::string>{"level_name", "level_time", "avg_frame_time", "total_play_time",
                                                       "frame_spike", "success"}));
    EXPECT_NEAR(ends[0]["params"]["avg_frame_time"].get<double>(), HubRun::frameTime, 1e-6);
    EXPECT_EQ(ends[0]["params"]["success"], 1);
    auto fails = run.Events("nv_level_fail");
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(keys(fails[0]), (std::vector<std::string>{"level_time", "avg_frame_time", "total_play_time", "frame_spike"}));
    Engine::GraphicsSettings::renderPipelineAsset()->supportsCameraOpaqueTexture = false;
}

TEST(SystemServiceLevels, FrameSpike) {
    Engine::Display::SetRefreshRateOverride(Engine::RefreshRate{60, 1});
    struct Case {
        const char* name;
        std::function<void(HubRun&)> play;
        double expected;
    };
    // The spike is how far frames run over the target frame time: 1/30 - 1/60 = 1/60 for the
    // steady case. No frames give 0, and a level interrupted by a pause gives -1 in place of a
    // measurement.
    std::vector<Case> cases = {
        {"no frames", [](HubRun&) {}, 0.0},
        {"steady 30 fps against a 60 fps target", [](HubRun& r) { r.Frames(30, 1.0f / 30.0f); }, 1.0 / 60.0},
        {"paused during the level",
         [](HubRun& r) {
             r.Frames(10);
             // Pausing and resuming with no frame in between is already enough to mark the level
             // as interrupted.
             Engine::Application::NotifyPause(true);
             Engine::Application::NotifyPause(false);
             r.Frames(10);
         },
         -1.0},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        HubRun run(folder.Path());
        run.Start();
        // Slow frames of 0.1 s before the level begins. If OnLevelStart did not clear the
        // measurement, they would show up in the results as a spike of about 0.083.
        run.Frames(5, 0.1f);
        run.hub->OnLevelStart("", true, false, false);
        c.play(run);
        run.hub->OnLevelEnd("", true, false);
        run.Frames(1);
        auto ends = run.Events("level_end");
        ASSERT_EQ(ends.size(), 1u) << c.name;
        EXPECT_NEAR(ends[0]["params"]["frame_spike"].get<double>(), c.expected, 1e-4) << c.name;
    }
    Engine::Display::SetRefreshRateOverride(std::nullopt);
}

// --- log capture -------------------------------------------------------------------------------

TEST(SystemServiceLog, ExceptionIsReportedWithAtMostEightTracePieces) {
    TempFolder folder;
    HubRun run(folder.Path());
    run.Start();
    // The eighth piece takes all the remaining text, line breaks included, and is then cut to 99
    // characters: "frame8 " is 7 of them, followed by 92 of the 120 x's, so frame9 and frame10 are
    // lost.
    std::string rest = "frame8 " + std::string(120, 'x') + "\nframe9\nframe10\n";
    // The doubled and tripled line breaks check that empty lines are skipped and do not use up one
    // of the eight pieces.
    std::string trace = "frame1\n\nframe2\nframe3\nframe4\n\n\nframe5\nframe6\nframe7\n" + rest;
    // The report is logged from inside the log's delivery, so it reaches the printed log only.
    testing::internal::CaptureStderr();
    Engine::Log::Exception("NullReference: arrow", trace);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(run.hub->LastError(), "NullReference: arrow");
    run.Frames(2);
    auto reports = run.Events("nv_exception");
    ASSERT_EQ(reports.size(), 1u);
    const Engine::Json& params = reports[0]["params"];
    // One message plus eight trace pieces.
    EXPECT_EQ(params.size(), 9u);
    EXPECT_EQ(params["message"], "NullReference: arrow");
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(params["trace" + std::to_string(i)], "frame" + std::to_string(i));
    EXPECT_EQ(params["trace8"], rest.substr(0, 99));
    EXPECT_NE(printed.find("Send Error to Firebase: NullReference: arrow\n\ttrace1: frame1\n\ttrace2: frame2\n"),
              std::string::npos)
        << printed;
}

TEST(SystemServiceLog, ErrorsSetLastErrorWithoutAReport) {
    TempFolder folder;
    HubRun run(folder.Path());
    run.Start();
    Engine::Log::Error("texture missing");
    Engine::Log::Warning("only a warning");
    run.Frames(2);
    // The warning came later but did not replace the error's text.
    EXPECT_EQ(run.hub->LastError(), "texture missing");
    EXPECT_TRUE(run.Events("nv_exception").empty());
}

// --- the game's record, reset, delete ----------------------------------------------------------

TEST(SystemServiceSave, GameRecordRoundTripsThroughTheHubsRecord) {
    TempFolder folder;
    {
        HubRun run(folder.Path());
        run.Start();
        EXPECT_FALSE(run.hub->HasUserData());
        EXPECT_EQ(run.hub->LoadUserData<Progress>().levelIndex, 0);
        EXPECT_TRUE(run.hub->SaveUserData(Progress{7, "弓"}));
        // No save is requested here; the check on the stored record below shows that changing the
        // switch writes it.
        run.hub->SetEnableVibration(false);
    }
    SaveData stored = StoredRecord(folder.Path());
    // The game's record is kept as JSON text inside a string field of the hub's record, so the hub
    // need not know its shape. Non-ASCII characters are stored as they are, not as escapes.
    EXPECT_EQ(stored.userData, R"({"levelIndex":7,"name":"弓"})");
    EXPECT_FALSE(stored.vibrationEnabled);
    HubRun run(folder.Path());
    run.Start();
    EXPECT_TRUE(run.hub->HasUserData());
    Progress loaded = run.hub->LoadUserData<Progress>();
    EXPECT_EQ(loaded.levelIndex, 7);
    EXPECT_EQ(loaded.name, "弓");
    EXPECT_FALSE(run.hub->VibrationEnabled());
}

TEST(SystemServiceSave, RecordThatCannotBeWrittenLeavesTheStoredTextAlone) {
    TempFolder folder;
    HubRun run(folder.Path());
    run.Start();
    ASSERT_TRUE(run.hub->SaveUserData(Progress{2, "ok"}));
    std::string before = StoredText(folder.Path());
    LogCapture log;
    // The byte 0xff cannot occur in UTF-8, so turning the record into JSON fails. The call must
    // then change neither the stored text nor the copy in memory, which still loads as level 2.
    EXPECT_FALSE(run.hub->SaveUserData(Progress{3, std::string("bad \xff utf-8")}));
    EXPECT_EQ(log.Count(Engine::LogType::Exception), 1);
    EXPECT_EQ(StoredText(folder.Path()), before);
    EXPECT_EQ(run.hub->LoadUserData<Progress>().levelIndex, 2);
}

TEST(SystemServiceSave, UnreadableGameRecordGivesAFreshOne) {
    TempFolder folder;
    // The outer record is valid and only the text inside userData is cut short. The start
    // therefore succeeds, and the failure appears when the game asks for its record.
    Store(folder.Path(), R"({"testGroupAssigned": true, "userData": "{\"levelIndex\": 4,"})");
    HubRun run(folder.Path());
    run.Start();
    LogCapture log;
    EXPECT_EQ(run.hub->LoadUserData<Progress>().levelIndex, 0);
    EXPECT_EQ(log.Count(Engine::LogType::Exception, "the game's record does not parse"), 1);
}

TEST(SystemServiceSave, ResetDrawsNewGroupsAndFreezesStorage) {
    TempFolder folder;
    HubRun run(folder.Path());
    LogCapture log;
    // Called before Start, when there are no entries to draw from, so the reset is refused with an
    // error.
    run.hub->ResetSaveData();
    EXPECT_EQ(log.Count(Engine::LogType::Error, "No AB TestEntries Set. ResetSaveData() is ignored."), 1);

    run.Start(FourTests().CreateEntries());
    run.Play(2.0);
    ASSERT_TRUE(run.hub->SaveUserData(Progress{5, "before"}));
    run.hub->ResetSaveData();
    EXPECT_EQ(log.Count(Engine::LogType::Warning, "SaveData has been reseted. REBOOT APPLICATION."), 1);
    SaveData stored = StoredRecord(folder.Path());
    EXPECT_EQ(stored.totalPlayTime, 0.0);
    EXPECT_TRUE(stored.userData.empty());
    EXPECT_TRUE(stored.firstOpenTime.empty());
    EXPECT_TRUE(stored.testGroupAssigned);
    EXPECT_EQ(stored.testGroupValues.size(), 4u);

    std::string frozen = StoredText(folder.Path());
    // After a reset the call still returns true although nothing is written; the error in the log
    // and the unchanged stored text are the signs that saving is frozen until the next launch.
    EXPECT_TRUE(run.hub->SaveUserData(Progress{6, "after"}));
    EXPECT_EQ(log.Count(Engine::LogType::Error, "SaveData has been reseted. REBOOT APPLICATION. Save() is ignored."), 1);
    EXPECT_EQ(StoredText(folder.Path()), frozen);
    run.Frames(2);
    // The reset leaves firstOpenTime empty, yet the running hub does not report another first
    // open.
    EXPECT_EQ(run.Events("nv_first_open").size(), 1u) << "only the original first start";
}

TEST(SystemServiceSave, DeleteRemovesTheStoredKeyOnly) {
    TempFolder folder;
    HubRun run(folder.Path());
    run.Start();
    ASSERT_TRUE(run.hub->SaveUserData(Progress{9, ""}));
    run.hub->DeleteSaveData();
    EXPECT_FALSE(Engine::KeyValueStore(folder.Path()).HasKey(SystemService::saveDataKey));
    // Deleting touches the store only; the hub goes on serving the record it has in memory.
    EXPECT_EQ(run.hub->LoadUserData<Progress>().levelIndex, 9);
}

// --- the whole start on the default stand-ins ------------------------------------------------

TEST(SystemServiceHeadless, EmptyDataFolderGetsFirstOpenAndGroupsOnceOnly) {
    TempFolder folder;
    // Points the whole process at the temporary folder, because the default analytics and
    // attribution back ends write their files there. It is cleared again on the last line of the
    // test.
    Engine::DataFolder::Set(folder.Path());
    auto runOnce = [&] {
        // Declared before the world so that it is destroyed after it: the hub holds a pointer to
        // this store.
        Engine::KeyValueStore store(Engine::DataFolder::Path());
        Engine::World world;
        Engine::GameObject* object = world.CreateObject("SystemService");
        auto* hub = object->AddComponent<SystemService>();
        auto* adjust = object->AddComponent<Norvik::HyperCasual::AdjustWrapper>();
        object->AddComponent<ServicesTest::HubDriver>()->hub = hub;
        hub->adjust = adjust;
        hub->store = &store;
        // Without this a Debug build would report nothing and the event counts below would all be
        // zero.
        hub->debugBuild = false;
        FourTests tests;
        hub->ManualStart(tests.CreateEntries());
        tests.FetchAssigned(hub->GetAbTestValueList());
        // One simulated second, within which the attribution has to arrive for the check that
        // follows.
        for (int i = 0; i < 60; ++i) world.Frame(1.0f / 60.0f);
        EXPECT_TRUE(adjust->Attribution().has_value());
    };
    runOnce();
    auto analyticsFile = folder.Path() / Norvik::Sdk::DesktopAnalyticsBackend::fileName;
    auto count = [&](const std::string& event) {
        int n = 0;
        // Lines that carry a user property have no event key; they read as an empty string and so
        // match none of the names asked for.
        for (auto& line : ReadJsonLines(analyticsFile)) n += line.value("event", "") == event;
        return n;
    };
    EXPECT_EQ(count("nv_first_open"), 1);
    EXPECT_EQ(count("nv_attribution"), 1);
    int groupProperties = 0;
    for (auto& line : ReadJsonLines(analyticsFile))
        groupProperties += line.contains("user_property") && line["user_property"].get<std::string>().starts_with("test_group_");
    EXPECT_EQ(groupProperties, 4);
    auto attribution = ReadJsonLines(folder.Path() / Norvik::Sdk::DesktopAttributionSdk::fileName);
    ASSERT_FALSE(attribution.empty());
    EXPECT_TRUE(attribution[0].contains("session_start")) << "started with the configured app token";

    runOnce();
    EXPECT_EQ(count("nv_first_open"), 1);
    // The file holds both runs: attribution is reported again on each start, while the first open
    // stays at one.
    EXPECT_EQ(count("nv_attribution"), 2) << "once per run";
    Engine::DataFolder::Set({});
}

}  // namespace

namespace {

TEST(SystemServiceDebug, LevelMoveButtonsAndTheServiceCanvas) {
    TempFolder folder;
    HubRun run(folder.Path());
    Engine::GameObject* canvasObject = run.world.CreateObject("ServiceCanvas");
    auto* canvas = canvasObject->AddComponent<Engine::Canvas>();
    Engine::GameObject* buttons = run.world.CreateObject("LevelButtons", canvasObject->transform());
    auto* prev = run.world.CreateObject("Prev", buttons->transform())->AddComponent<Engine::Button>();
    auto* next = run.world.CreateObject("Next", buttons->transform())->AddComponent<Engine::Button>();
    // The references and callbacks are set before Start, which is also when the buttons are
    // hidden.
    run.hub->canvas = canvas;
    run.hub->levelButtonsRoot = buttons;
    run.hub->prevLevelButton = prev;
    run.hub->nextLevelButton = next;
    std::vector<std::string> moves;
    run.hub->OnPrevLevelButton = [&] { moves.push_back("prev"); };
    run.hub->OnNextLevelButton = [&] { moves.push_back("next"); };
    run.Start();
    EXPECT_FALSE(buttons->activeSelf()) << "hidden at start";
    // The canvas is switched in the frame update according to whether something on it shows, so
    // each change of the debug switch needs a frame before the canvas is checked.
    run.Frames(1);
    EXPECT_FALSE(canvas->enabled()) << "nothing on the canvas shows";

    run.hub->SetEnableLevelMoveDebug(true);
    run.Frames(1);
    EXPECT_TRUE(canvas->enabled());
    next->onClick.Invoke();
    prev->onClick.Invoke();
    EXPECT_EQ(moves, (std::vector<std::string>{"next", "prev"}));

    run.hub->SetEnableLevelMoveDebug(false);
    run.Frames(1);
    EXPECT_FALSE(canvas->enabled());
}

TEST(SystemServiceDebug, VibrationFollowsTheUsersSwitch) {
    // Counts the calls that reach the hardware. It is declared before the run, so it outlives the
    // hub that points to it.
    struct Device final : Norvik::HyperCasual::IDeviceVibrator {
        int weak = 0, strong = 0;
        bool Enabled() const override { return true; }
        void VibrateWeak() override { ++weak; }
        void VibrateStrong() override { ++strong; }
    } device;
    TempFolder folder;
    HubRun run(folder.Path());
    // Must be set before Start, because the draw checks for a vibrator; an entry that requires one
    // would otherwise get the value "Haptics_null".
    run.hub->deviceVibrator = &device;
    run.Start({std::make_shared<const Norvik::HyperCasual::AbTestEntry>(
        Norvik::HyperCasual::AbTestEntry::CreateBool(0, "Haptics", Norvik::HyperCasual::AbTestEntry::RequiredFeature::Vibrator))});
    EXPECT_NE(run.hub->GetSaveData().testGroupValues.at(0), "Haptics_null") << "drawn on a device with a vibrator";
    Norvik::HyperCasual::IVibrator& vibrator = run.hub->GetVibrator();
    EXPECT_TRUE(vibrator.HasVibrator());
    vibrator.VibrateStrong();
    vibrator.SetEnableVibration(false);
    vibrator.VibrateStrong();
    vibrator.VibrateWeak();
    // Of the three calls only the first reached the device; the strong and weak ones made after
    // the switch went off were dropped. The switch is also written to the stored record.
    EXPECT_EQ(device.strong, 1);
    EXPECT_EQ(device.weak, 0);
    EXPECT_FALSE(StoredRecord(folder.Path()).vibrationEnabled);
}

TEST(SystemServiceQuality, ShadowDistanceOverrideIsSetAndClearedThroughTheHub) {
    TempFolder folder;
    HubRun run(folder.Path());
    // Set before Start and different from the override of 100, so that the value seen after
    // clearing can be traced to this setting.
    run.hub->resolutionSettings.shadowDistanceNonCasceded = 48.0f;
    run.Start();
    auto shadowDistance = [] { return Engine::GraphicsSettings::renderPipelineAsset()->shadowDistance; };
    run.hub->SetShadowDistanceOverride(100.0f);
    EXPECT_FLOAT_EQ(shadowDistance(), 100.0f);
    run.hub->ClearShadowDistanceOverride();
    EXPECT_FLOAT_EQ(shadowDistance(), 48.0f) << "back to the distance of the stored setting (no cascades)";
}

}  // namespace
