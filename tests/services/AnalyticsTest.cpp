/*
 * Follows events and user properties from the analytics queue to one of two ends: the JSON lines
 * file of the desktop back end, or the product-test kit. Events wait in the queue until Start has
 * supplied the Firebase and attribution wrappers and a world frame has let the dependency check
 * answer. Most tests therefore start, step one frame and only then add events or read the file.
 * The remaining tests cover the values themselves: how parameters are cut, typed and named, and
 * how an event prints as text.
 */
#include "services/Analytics.h"

#include <gtest/gtest.h>

#include "ServicesTestSupport.h"
#include "services/FirebaseWrapper.h"

namespace {

using Norvik::HyperCasual::AdjustWrapper;
using Norvik::HyperCasual::Analytics;
using Norvik::HyperCasual::FirebaseWrapper;
using Norvik::HyperCasual::ICpiTestKitEventSink;
using Norvik::Sdk::DependencyStatus;
using Norvik::Sdk::DesktopAnalyticsBackend;
using ServicesTest::LogCapture;
using ServicesTest::ReadJsonLines;
using ServicesTest::TempFolder;
using Param = Analytics::Param;

/// Takes event names as the product-test kit would.
class KitSink final : public Engine::Component, public ICpiTestKitEventSink {
public:
    std::vector<std::string> received;
    void SendEvent(const std::string& key) override { received.push_back(key); }
};

/// Analytics over the real Firebase wrapper and the desktop back end in a headless world.
struct AnalyticsFixture {
    // Declared first so that it is destroyed last, after the world.
    TempFolder folder;
    Engine::World world;
    AdjustWrapper* adjust = nullptr;
    KitSink* kit = nullptr;

    AnalyticsFixture() {
        Engine::GameObject* object = world.CreateObject("Services");
        // The wrapper and the kit are separate components on one object, so a test can destroy the
        // wrapper alone.
        adjust = object->AddComponent<AdjustWrapper>();
        kit = object->AddComponent<KitSink>();
    }
    // The two arguments act at different levels: `dummy` goes to the wrapper, while `status` is
    // what the back end's dependency check reports. Each call builds a new pair, but all of them
    // write to the same folder.
    std::shared_ptr<FirebaseWrapper> Firebase(bool dummy, DependencyStatus status = DependencyStatus::Available) {
        return std::make_shared<FirebaseWrapper>(dummy, std::make_shared<DesktopAnalyticsBackend>(folder.Path(), status));
    }
    std::vector<Engine::Json> Lines() const { return ReadJsonLines(folder.Path() / DesktopAnalyticsBackend::fileName); }
    std::vector<std::string> EventNames() const {
        std::vector<std::string> names;
        // User property lines carry no event key and are skipped, so a test that cares about them
        // has to look at Lines() instead.
        for (auto& line : Lines())
            if (line.contains("event")) names.push_back(line["event"]);
        return names;
    }
};

TEST(AnalyticsParam, StringValuesAreCutTo99Characters) {
    struct Case {
        std::string value;
        std::string expected;
    };
    std::string japanese;
    // This character takes three bytes in UTF-8, so the input is 360 bytes and the expected result
    // 297. A cut made after 99 bytes would keep only 33 characters and fail.
    for (int i = 0; i < 120; ++i) japanese += "矢";
    std::string japanese99;
    for (int i = 0; i < 99; ++i) japanese99 += "矢";
    // The lengths sit one below the limit, on it and well above it, followed by the multi-byte and
    // the empty value.
    for (const Case& c : {Case{std::string(98, 'a'), std::string(98, 'a')}, Case{std::string(99, 'b'), std::string(99, 'b')},
                          Case{std::string(150, 'c'), std::string(99, 'c')}, Case{japanese, japanese99}, Case{"", ""}}) {
        EXPECT_EQ(Param("p", c.value).StringValue, c.expected) << "length " << c.value.size();
        // The limit has to hold for built-in parameter types as well as for custom names.
        EXPECT_EQ(Param(Analytics::ParamType::LevelName, c.value).StringValue, c.expected) << "length " << c.value.size();
    }
    // The cast selects the C string form. Null must become an empty value, since building a
    // std::string from a null pointer is undefined.
    EXPECT_EQ(Param("p", static_cast<const char*>(nullptr)).StringValue, "");
}

TEST(AnalyticsParam, ConstructorsSetTypeAndValueType) {
    Param level(Analytics::ParamType::Index, std::int64_t{3});
    EXPECT_EQ(level.Type, Analytics::ParamType::Index);
    EXPECT_EQ(level.ValueType, Analytics::ValueType::Int);
    EXPECT_EQ(level.Name(), "Index");
    Param time("total_play_time", 12.5);
    EXPECT_EQ(time.Type, Analytics::ParamType::Custom);
    EXPECT_EQ(time.ValueType, Analytics::ValueType::Float);
    // A float value leaves the integer field at zero; 12.5 is not also stored there as 12.
    EXPECT_EQ(time.IntValue, 0);
    // A plain int literal must count as Int too, and not turn into Float.
    EXPECT_EQ(Param("success", 1).ValueType, Analytics::ValueType::Int);
}

TEST(AnalyticsEvent, NameAndText) {
    Analytics::Event custom("nv_engagement", {Param("total_play_time", 30.0)});
    EXPECT_EQ(custom.Name(), "nv_engagement");
    // The whole number 30.0 prints without decimals, and the space before the line break is part
    // of the format.
    EXPECT_EQ(custom.ToString(), "Event: nv_engagement Parameters: total_play_time=30 \n");
    Analytics::Event start(Analytics::EventType::LevelStart, {Param(Analytics::ParamType::LevelName, std::string("L1"))});
    // This is the enum's own name. The back end writes the same event as level_start, as the queue
    // test below expects.
    EXPECT_EQ(start.Name(), "LevelStart");
    EXPECT_TRUE(start.CustomName.empty());
    EXPECT_EQ(start.ToString(), "Event: LevelStart Parameters: LevelName=L1 \n");
}

TEST(Analytics, EventsQueuedBeforeStartAreSentInOrderOnceTheBackEndIsReady) {
    AnalyticsFixture f;
    Analytics analytics;
    analytics.AddEvent("first", {});
    analytics.AddEvent(Analytics::EventType::LevelStart, {Param("total_play_time", 1.0)});
    analytics.AddEvent("third", {Param("n", 3)});
    // Without Start there is nowhere to send to, so AddEvent only queues.
    EXPECT_EQ(analytics.QueuedCount(), 3u);

    analytics.Start(f.Firebase(false), f.adjust);
    analytics.AddEvent("fourth", {});
    EXPECT_EQ(analytics.QueuedCount(), 4u) << "the dependency check answers on a later frame";
    EXPECT_TRUE(f.Lines().empty());

    // The frame lets the dependency check answer, and TrySend then empties the queue without a
    // further event having to arrive.
    f.world.Frame(1.0f / 60.0f);
    analytics.TrySend();
    EXPECT_EQ(analytics.QueuedCount(), 0u);
    EXPECT_EQ(f.EventNames(), (std::vector<std::string>{"first", "level_start", "third", "fourth"}));
    EXPECT_EQ(f.Lines()[2]["params"]["n"], 3);
}

TEST(Analytics, WaitsWhileTheAttributionWrapperIsGone) {
    AnalyticsFixture f;
    Analytics analytics;
    analytics.Start(f.Firebase(false), f.adjust);
    f.world.Frame(1.0f / 60.0f);
    // The back end has already had its frame, so the missing wrapper is the only thing left that
    // can hold the event. Immediate destruction makes it gone before AddEvent runs.
    Engine::DestroyImmediate(f.adjust);
    analytics.AddEvent("held", {});
    EXPECT_EQ(analytics.QueuedCount(), 1u);
    EXPECT_TRUE(f.EventNames().empty());
}

TEST(Analytics, DummyBackEndWithoutKitDropsEventsAndMarksThePropertySent) {
    AnalyticsFixture f;
    Analytics analytics;
    analytics.AddEvent("dropped", {});
    analytics.SetUserProperty({{{"test_group_0", "LevelTable_13_a"}}});
    analytics.Start(f.Firebase(true), f.adjust);
    // No frame has been stepped: with a dummy wrapper, Start itself clears the queue.
    EXPECT_EQ(analytics.QueuedCount(), 0u);
    EXPECT_TRUE(analytics.UserPropertySent());
    EXPECT_TRUE(f.Lines().empty()) << "nothing reaches the back end";
}

TEST(Analytics, WithoutAReadyBackEndTheKitReceivesEventNames) {
    // The kit takes over in both cases: with a dummy wrapper, and with a real one whose
    // dependencies are missing.
    for (bool dummy : {true, false}) {
        AnalyticsFixture f;
        LogCapture log;
        Analytics analytics(Engine::Ref<ICpiTestKitEventSink>(f.kit, f.kit));
        analytics.Start(f.Firebase(dummy, DependencyStatus::UnavailableMissing), f.adjust);
        // Lets the real wrapper receive the failed status before the events are added.
        f.world.Frame(1.0f / 60.0f);
        analytics.AddEvent(Analytics::EventType::LevelEnd, {Param("success", 1)});
        analytics.AddEvent("nv_level_fail", {});
        // The kit gets LevelEnd rather than the back end's level_end spelling, and no parameters,
        // since SendEvent takes only a key.
        EXPECT_EQ(f.kit->received, (std::vector<std::string>{"LevelEnd", "nv_level_fail"})) << "dummy " << dummy;
        // A dummy wrapper reports no dependency error; the real one reports it once, however many
        // events follow.
        EXPECT_EQ(log.Count(Engine::LogType::Error, "Firebase Dependencies error: UnavailableMissing"), dummy ? 0 : 1);
        EXPECT_TRUE(f.Lines().empty());
    }
}

TEST(Analytics, UserPropertyLimits) {
    struct Case {
        std::size_t keyLength;
        std::size_t valueLength;
        bool accepted;
        const char* rejection;
    };
    // 24 characters for a key and 36 for a value are still accepted; one more of either is
    // rejected.
    for (const Case& c : {Case{24, 36, true, ""}, Case{25, 36, false, "key too long"}, Case{24, 37, false, "value too long"}}) {
        AnalyticsFixture f;
        LogCapture log;
        Analytics analytics;
        std::string key(c.keyLength, 'k'), value(c.valueLength, 'v');
        analytics.SetUserProperty({{{key, value}}});
        analytics.Start(f.Firebase(false), f.adjust);
        f.world.Frame(1.0f / 60.0f);
        analytics.AddEvent("after", {});
        EXPECT_EQ(analytics.UserPropertySent(), c.accepted) << c.keyLength << "/" << c.valueLength;
        auto lines = f.Lines();
        // The property was set before the event was added, so if it was written it is the first
        // line. The empty check keeps the index valid.
        bool propertyWritten = !lines.empty() && lines[0].contains("user_property");
        EXPECT_EQ(propertyWritten, c.accepted) << c.keyLength << "/" << c.valueLength;
        if (!c.accepted) {
            // Exactly one entry is expected, so a rejected property must not be reported again
            // when the later event is sent.
            EXPECT_EQ(log.Count(Engine::LogType::Exception,
                                std::string("FirebaseAnalytics.SetUserProperty: ") + c.rejection + ", key=" + key +
                                    " value=" + value),
                      1);
        }
        EXPECT_EQ(f.EventNames(), std::vector<std::string>{"after"}) << "a rejected property holds no event back";
    }
}

TEST(Analytics, OnlyTheFirstUserPropertyOfARunIsSent) {
    AnalyticsFixture f;
    Analytics analytics;
    analytics.Start(f.Firebase(false), f.adjust);
    f.world.Frame(1.0f / 60.0f);
    // One call may carry several pairs, and each gets a line of its own. The second call adds
    // nothing, which leaves two lines in total.
    analytics.SetUserProperty({{{"a", "1"}, {"b", "2"}}});
    analytics.SetUserProperty({{{"c", "3"}}});
    auto lines = f.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["user_property"], "a");
    EXPECT_EQ(lines[1]["user_property"], "b");
}

TEST(Analytics, RevenueAndPurchaseEvents) {
    AnalyticsFixture f;
    Analytics analytics;
    analytics.Start(f.Firebase(false), f.adjust);
    f.world.Frame(1.0f / 60.0f);
    analytics.AddErrorEvent("AddService.InterstitialDisplayFailed");
    analytics.AddRevenueEvent("interstitial", 0.25, "AppLovin", "unit", "between_levels");
    analytics.AddPurchaseEvent({"bow_gold", 1.99, "EUR", "tx-1"});
    auto lines = f.Lines();
    // Stops here on a wrong count, because the checks below index three lines.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["params"]["arg"], "AddService.InterstitialDisplayFailed");
    EXPECT_EQ(lines[1]["event"], "nv_revenue");
    // The written placement is the first argument of AddRevenueEvent, not the last.
    EXPECT_EQ(lines[1]["params"]["placement"], "interstitial");
    EXPECT_DOUBLE_EQ(lines[1]["params"]["revenue"].get<double>(), 0.25);
    EXPECT_EQ(lines[2]["params"]["transaction_id"], "tx-1");
}

}  // namespace
