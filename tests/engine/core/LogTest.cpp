// Log: what subscribers receive, stack traces, unsubscribing, and subscribers that log.

#include <stdexcept>

#include "CoreTestSupport.h"

namespace {

using namespace Engine;
using CoreTest::LogCapture;

/// Keeps the test output quiet and restores printing afterwards.
class LogTest : public ::testing::Test {
protected:
    // Raising the print level only limits printing: the tests below still expect subscribers to
    // receive Info and Warning entries while the level is Exception.
    void SetUp() override { Log::SetPrintLevel(LogType::Exception); }
    // Sets a fixed level and does not put back one read in SetUp, so whatever runs afterwards
    // starts from LogType::Log.
    void TearDown() override { Log::SetPrintLevel(LogType::Log); }
};

TEST_F(LogTest, SubscribersReceiveMessageStackTraceAndTypeForEachType) {
    struct Case {
        LogType type;
        // A plain function pointer, so the lambda in each row must capture nothing.
        void (*write)();
        const char* message;
        bool hasTrace;
    };
    const Case cases[] = {
        {LogType::Log, [] { Log::Info("plain info"); }, "plain info", false},
        {LogType::Warning, [] { Log::Warning("a warning"); }, "a warning", false},
        {LogType::Error, [] { Log::Error("an error"); }, "an error", true},
        {LogType::Exception, [] { Log::Exception(std::runtime_error("boom")); }, "boom", true},
        {LogType::Exception, [] { Log::Exception("explicit", "frame a\nframe b\n"); }, "explicit", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A new capture for each row, so the count of one below covers this row's write alone.
        LogCapture log;
        c.write();
        // ASSERT and not EXPECT, because entries[0] is read next and would be out of range on an
        // empty list. A failure here leaves the test, so later rows do not run.
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(log.entries[0].type, c.type);
        // Looks for a substring because an exception's message also carries its type: "boom"
        // arrives behind a type prefix.
        EXPECT_NE(log.entries[0].message.find(c.message), std::string::npos) << log.entries[0].message;
        EXPECT_EQ(!log.entries[0].stackTrace.empty(), c.hasTrace) << log.entries[0].stackTrace;
    }
}

TEST_F(LogTest, AnExceptionNamesItsTypeAndWhat) {
    LogCapture log;
    Log::Exception(std::invalid_argument("bad input"));
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].message, "std::invalid_argument: bad input");
    // The overload taking two strings passes the given trace through unchanged. The same capture
    // is still active, so this entry has index 1.
    Log::Exception("custom", "at here\n");
    EXPECT_EQ(log.entries[1].stackTrace, "at here\n");
}

TEST_F(LogTest, AnErrorsStackTraceHasOneFramePerLine) {
    LogCapture log;
    Log::Error("with a trace");
    ASSERT_EQ(log.entries.size(), 1u);
    const std::string& trace = log.entries[0].stackTrace;
    // Every frame ends in a newline, so counting newlines counts frames. At least two are
    // required, not an exact number, since the depth depends on how the test is run.
    EXPECT_GE(std::count(trace.begin(), trace.end(), '\n'), 2) << trace;
    EXPECT_EQ(trace.back(), '\n');
    // A trace can also be taken directly, without writing a log entry.
    std::string captured = Log::CaptureStackTrace();
    EXPECT_FALSE(captured.empty());
}

TEST_F(LogTest, ContextFirstOverloadsAndContextObjects) {
    World world;
    GameObject* object = world.CreateObject("context object");
    // Declared after the world and the object are made, so that nothing logged while creating them
    // can disturb the count of three.
    LogCapture log;
    Log::Info(object, "info about it");
    // The context may be a component as well as a GameObject: here it is the object's Transform.
    Log::Warning(object->transform(), "warning about it");
    Log::Error(object, "error about it");
    ASSERT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(log.entries[0].type, LogType::Log);
    EXPECT_EQ(log.entries[0].message, "info about it");
    EXPECT_EQ(log.entries[1].type, LogType::Warning);
    EXPECT_EQ(log.entries[2].type, LogType::Error);
}

TEST_F(LogTest, EverySubscriberReceivesEachMessageUntilItUnsubscribes) {
    std::vector<std::string> first, second;
    // The callbacks hold references to local vectors, so both subscriptions have to end before the
    // test returns.
    int a = Log::Subscribe([&](const std::string& m, const std::string&, LogType) { first.push_back(m); });
    int b = Log::Subscribe([&](const std::string& m, const std::string&, LogType) { second.push_back(m); });
    // Unsubscribe is given nothing but the id, so two live subscriptions must not share one.
    EXPECT_NE(a, b);
    Log::Info("one");
    Log::Unsubscribe(a);
    Log::Info("two");
    Log::Unsubscribe(b);
    // Nobody is subscribed any more, so "three" appears in neither list, while "two" reached only
    // the second.
    Log::Info("three");
    Log::Unsubscribe(b);  // twice is harmless
    EXPECT_EQ(first, (std::vector<std::string>{"one"}));
    EXPECT_EQ(second, (std::vector<std::string>{"one", "two"}));
}

TEST_F(LogTest, ASubscriberThatLogsDoesNotRecurse) {
    int calls = 0;
    std::vector<std::string> others;
    int logging = Log::Subscribe([&](const std::string& m, const std::string&, LogType) {
        ++calls;
        // This call happens while "original" is still being dispatched. The echo must reach
        // neither this subscriber, which would then echo without end, nor the watcher, whose list
        // stays at "original".
        Log::Warning("echo of " + m);
    });
    int watcher = Log::Subscribe([&](const std::string& m, const std::string&, LogType) { others.push_back(m); });
    Log::Info("original");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(others, (std::vector<std::string>{"original"}));
    // A second message shows that the block on nested logging ends with the dispatch: calls goes
    // from 1 to 2.
    Log::Info("next");
    EXPECT_EQ(calls, 2) << "still subscribed and dispatching after the echo";
    Log::Unsubscribe(logging);
    Log::Unsubscribe(watcher);
}

TEST_F(LogTest, ASubscriberThatUnsubscribesWhileDispatchingIsSafe) {
    int calls = 0;
    int id = 0;
    // The id is known only after Subscribe returns, so the lambda captures the variable by
    // reference. A copy would hold the initial 0, and the subscriber would not remove itself.
    id = Log::Subscribe([&](const std::string&, const std::string&, LogType) {
        ++calls;
        Log::Unsubscribe(id);
    });
    Log::Info("first");
    Log::Info("second");
    EXPECT_EQ(calls, 1);
}

TEST_F(LogTest, AThrowingSubscriberDoesNotStopLaterMessages) {
    int throwing = Log::Subscribe([](const std::string& m, const std::string&, LogType) {
        // Throws for one particular text, so the same subscriber can stay in place for the next
        // message without failing again.
        if (m == "throw") throw std::runtime_error("subscriber failed");
    });
    std::vector<std::string> seen;
    int watcher = Log::Subscribe([&](const std::string& m, const std::string&, LogType) { seen.push_back(m); });
    // The exception must stay inside the logger and not reach the caller. The watcher still has to
    // get "throw" itself, as the expected list shows.
    EXPECT_NO_THROW(Log::Info("throw"));
    Log::Info("after");
    EXPECT_EQ(seen, (std::vector<std::string>{"throw", "after"}));
    Log::Unsubscribe(throwing);
    Log::Unsubscribe(watcher);
}

}  // namespace
