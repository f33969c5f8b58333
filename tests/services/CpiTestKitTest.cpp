#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "engine/core/World.h"
#include "engine/net/HttpClient.h"
#include "engine/net/LoopbackHttpServer.h"
#include "engine/platform/Application.h"
#include "engine/resources/Records.h"
#include "engine/storage/KeyValueStore.h"
#include "services/CpiTestKit.h"
#include "services/sdk/InstallReferrerClient.h"
#include "services/sdk/LinkedSdks.h"
#include "services/ServicesTestSupport.h"

namespace {

using Norvik::HyperCasual::CpiTestKit;
using Norvik::HyperCasual::CpiTestKitSettings;
using NetTest::LoopbackHttpServer;
using NetTest::ReceivedRequest;
namespace Sdk = Norvik::Sdk;

constexpr const char* apiKey = "test-Key-for-the-loopback-gateway-only-x";  // 39 letters and hyphens

/// One run of the application with a kit: a world, the kit on its own object, the settings store
/// of a data folder that outlives the run (so a second run is a second launch).
class KitRun {
public:
    KitRun(Engine::KeyValueStore& store, std::string endpoint, float timeoutSeconds = 2.0f,
           std::function<void(CpiTestKit&)> configure = {}) {
        kit = world.CreateObject("CpiTestKit")->AddComponent<CpiTestKit>();
        kit->store = &store;
        kit->gateway = CpiTestKitSettings{std::move(endpoint), apiKey, timeoutSeconds};
        if (configure) configure(*kit);
    }

    void Frame(float seconds = 1.0f / 60.0f) { world.Frame(seconds); }

    /// Frames a couple of milliseconds apart until `done`, at most `bound`; returns the frames run.
    int FramesUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
        auto deadline = std::chrono::steady_clock::now() + bound;
        int frames = 0;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Frame();
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return frames;
    }

    /// Starts the kit if no frame has yet, then polls the world's client (without running more
    /// frames, which would count play time) until every request sent has completed.
    void Settle() {
        if (!kit->Started()) Frame();
        Engine::HttpClient& client = Engine::HttpClient::Of(world);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (client.PendingCount() > 0 && std::chrono::steady_clock::now() < deadline) {
            client.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    Engine::World world;
    CpiTestKit* kit = nullptr;
};

class CpiTestKitTest : public ::testing::Test {
protected:
    ServicesTest::TempFolder folder;
    Engine::KeyValueStore store{folder.Path()};
    ServicesTest::LogCapture log;

    void TearDown() override {
        Sdk::LinkedSdks::SetFirebase(false);
        Sdk::InstallReferrerClient::SetFactory({});
        for (const auto& entry : log.entries)
            EXPECT_EQ(entry.message.find(apiKey), std::string::npos) << "the API key was logged: " << entry.message;
    }

    static Engine::Json Body(const ReceivedRequest& request) { return Engine::Json::parse(request.body); }

    static std::vector<std::string> EventNames(const LoopbackHttpServer& server) {
        std::vector<std::string> names;
        for (const ReceivedRequest& r : server.RequestsByConnection()) names.push_back(Body(r).value("eventName", "?"));
        return names;
    }

    CpiTestKit::SaveData StoredRecord() const {
        CpiTestKit::SaveData record;
        Engine::Records::FromText(store.GetString(CpiTestKit::saveDataKey), record);
        return record;
    }
};

using Names = std::vector<std::string>;

TEST_F(CpiTestKitTest, FirstStartPostsFirstOpenThenSessionStartToTheGateway) {
    LoopbackHttpServer server;
    KitRun run(store, server.Url());
    run.Frame();
    run.FramesUntil([&] { return server.Requests().size() >= 2; });
    run.Settle();

    EXPECT_EQ(EventNames(server), (Names{"first_open", "session_start"}));
    const std::string userId = run.kit->Record().userId;
    EXPECT_TRUE(std::regex_match(userId, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << userId;
    for (const ReceivedRequest& request : server.Requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/send-event");
        EXPECT_EQ(request.Header("x-api-key"), apiKey);
        EXPECT_EQ(request.Header("content-type"), "application/json");
        Engine::Json body = Body(request);
        Engine::Json expected = {{"userId", userId},
                                 {"applicationName", Engine::Application::productName()},
                                 {"eventName", body.value("eventName", "")},
                                 {"parameters", ""}};
        EXPECT_EQ(body, expected) << request.body;
        EXPECT_EQ(request.body.find("\"userId\""), 1u) << "fields go in declaration order: " << request.body;
    }

    CpiTestKit::SaveData stored = StoredRecord();
    EXPECT_EQ(stored.userId, userId);
    EXPECT_EQ(stored.appNamePostfix, "");
    EXPECT_FALSE(stored.sentInstallReferrer);
    EXPECT_EQ(log.Count(Engine::LogType::Error), 0);
}

TEST_F(CpiTestKitTest, LaterStartsSendOnlySessionStartUnderTheSameUser) {
    LoopbackHttpServer server;
    std::string firstUser;
    {
        KitRun first(store, server.Url());
        first.Settle();
        firstUser = first.kit->Record().userId;
    }
    ASSERT_EQ(server.Requests().size(), 2u);
    {
        KitRun second(store, server.Url());
        second.Settle();
        EXPECT_EQ(second.kit->Record().userId, firstUser);
    }
    auto requests = server.RequestsByConnection();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(Body(requests[2]).value("eventName", ""), "session_start");
    EXPECT_EQ(Body(requests[2]).value("userId", ""), firstUser);
}

TEST_F(CpiTestKitTest, TheFirstStartsPostfixNamesTheApplicationForGood) {
    LoopbackHttpServer server;
    {
        KitRun first(store, server.Url(), 2.0f, [](CpiTestKit& kit) { kit.appNamePostfix = "cpi7"; });
        first.Settle();
    }
    {
        KitRun second(store, server.Url(), 2.0f, [](CpiTestKit& kit) { kit.appNamePostfix = "changed"; });
        second.Settle();
    }
    ASSERT_EQ(server.Requests().size(), 3u);
    for (const ReceivedRequest& request : server.Requests())
        EXPECT_EQ(Body(request).value("applicationName", ""), Engine::Application::productName() + "_cpi7");
    EXPECT_EQ(StoredRecord().appNamePostfix, "cpi7");
}

TEST_F(CpiTestKitTest, AFailingGatewayIsLoggedOncePerEventAndNothingIsRetried) {
    LoopbackHttpServer failing({.status = 500, .body = "{}"});
    LoopbackHttpServer elsewhere;
    LoopbackHttpServer redirecting({.status = 302, .body = "", .headers = {{"Location", elsewhere.Url("/send-event")}}});
    struct Case {
        const char* label;
        std::string endpoint;
        std::string errorStart;
        LoopbackHttpServer* server;
    };
    for (const Case& c : {Case{"status 500", failing.Url(), "Error: HTTP/1.1 500 Internal Server Error", &failing},
                          Case{"redirect", redirecting.Url(), "Error: HTTP/1.1 302 Found", &redirecting},
                          Case{"refused", "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::UnusedPort()),
                               "Error: Couldn't connect", nullptr}}) {
        store.DeleteKey(CpiTestKit::saveDataKey);
        ServicesTest::LogCapture caseLog;
        KitRun run(store, c.endpoint);
        run.Settle();
        run.FramesUntil([] { return false; }, std::chrono::milliseconds(100));  // room for a retry that must not come

        EXPECT_EQ(caseLog.Count(Engine::LogType::Error, c.errorStart), 2) << c.label;
        if (c.server) {
            EXPECT_EQ(c.server->Requests().size(), 2u) << c.label;
        }
        // The game goes on: the record is kept and frames keep running.
        EXPECT_EQ(StoredRecord().userId, run.kit->Record().userId) << c.label;
        EXPECT_EQ(Engine::HttpClient::Of(run.world).PendingCount(), 0) << c.label;
    }
    EXPECT_TRUE(elsewhere.Requests().empty()) << "the redirect was followed";
}

TEST_F(CpiTestKitTest, AnEndpointWithUserInfoSendsNothingEvenToThisMachine) {
    // The old reading took "localhost" or "127.0.0.1" before the first ':' for the host; the real
    // host here is the loopback gateway, which must still receive nothing.
    LoopbackHttpServer gateway;
    const std::string hostAndPort = "127.0.0.1:" + std::to_string(gateway.Port());
    for (const std::string& endpoint : {"http://localhost:80@" + hostAndPort + "/", "http://127.0.0.1:1@" + hostAndPort + "/",
                                        "http://user:secret@" + hostAndPort + "/"}) {
        store.DeleteKey(CpiTestKit::saveDataKey);
        ServicesTest::LogCapture caseLog;
        KitRun run(store, endpoint);
        run.Settle();
        run.kit->SendEvent("level_start");
        run.Settle();
        EXPECT_EQ(caseLog.Count(Engine::LogType::Warning, "user name or password"), 1) << endpoint;
        for (const auto& entry : caseLog.entries)
            EXPECT_EQ(entry.message.find("secret"), std::string::npos) << "a password was logged: " << entry.message;
    }
    EXPECT_TRUE(gateway.Requests().empty()) << gateway.Requests().size() << " requests reached the gateway";
}

TEST_F(CpiTestKitTest, AHangingGatewayTimesOutWhileFramesGoOn) {
    LoopbackHttpServer hanging({.mode = LoopbackHttpServer::Mode::Hang});
    KitRun run(store, hanging.Url(), 0.3f);
    run.Frame();
    int frames = run.FramesUntil([&] { return log.Count(Engine::LogType::Error, "Error: Timeout") >= 2; });
    EXPECT_EQ(log.Count(Engine::LogType::Error, "Error: Timeout"), 2);
    EXPECT_EQ(hanging.Requests().size(), 2u);
    // Frames 2 ms apart over a 0.3 s timeout: the frame loop never waited for the gateway.
    EXPECT_GT(frames, 20);
}

TEST_F(CpiTestKitTest, WithoutAGatewayTheKitSaysSoOnceAndSendsNothing) {
    struct Case {
        const char* label;
        std::string endpoint;
        std::string key;
        const char* warning;
    };
    for (const Case& c : {Case{"no endpoint", "", apiKey, "no event gateway"},
                          Case{"no key", "https://gateway.invalid", "", "no API key"},
                          Case{"plain http to another host", "http://gateway.invalid", apiKey, "not an https URL"}}) {
        store.DeleteKey(CpiTestKit::saveDataKey);
        ServicesTest::LogCapture caseLog;
        KitRun run(store, "");
        run.kit->gateway = CpiTestKitSettings{c.endpoint, c.key, 1.0f};
        run.Frame();
        run.kit->SendEvent("level_start");
        run.kit->OnLevelEnd(true);
        run.Frame();

        EXPECT_EQ(caseLog.Count(Engine::LogType::Warning, c.warning), 1) << c.label;
        EXPECT_EQ(caseLog.Count(Engine::LogType::Warning, "CpiTestKit"), 1) << c.label;
        EXPECT_EQ(Engine::HttpClient::Of(run.world).PendingCount(), 0) << c.label;
        EXPECT_FALSE(StoredRecord().userId.empty()) << c.label << ": the install is still recorded";
    }
}

TEST_F(CpiTestKitTest, WithTheFirebaseSdkLinkedTheKitStaysSilentButKeepsTime) {
    Sdk::LinkedSdks::SetFirebase(true);
    LoopbackHttpServer server;
    KitRun run(store, server.Url());
    run.kit->engagementEventInterval = 0.3f;
    for (int i = 0; i < 10; ++i) run.Frame(0.1f);
    run.kit->SendEvent("level_end");
    run.Settle();

    EXPECT_TRUE(run.kit->MustUseFirebase());
    EXPECT_EQ(log.Count(Engine::LogType::Log, "CpiTestKit: mustUseFirebase=true"), 1);
    EXPECT_TRUE(server.Requests().empty());
    // 10 × 0.05 s with an event due every 0.3 s: one came due (and was not sent), 0.2 s carry over.
    EXPECT_NEAR(run.kit->EngagementTime(), 0.2f, 1e-4f);
}

TEST_F(CpiTestKitTest, EngagementCountsUnscaledTimeCappedPerFrame) {
    LoopbackHttpServer server;
    KitRun run(store, server.Url(), 2.0f, [](CpiTestKit& kit) { kit.engagementEventInterval = 1.0f; });
    run.world.clock.timeScale = 0.0f;  // a paused game still counts play time
    auto engagements = [&] {
        int n = 0;
        for (const std::string& name : EventNames(server)) n += name == "engagement";
        return n;
    };

    for (int i = 0; i < 19; ++i) run.Frame(0.1f);  // 19 × min(0.1, 0.05)
    EXPECT_NEAR(run.kit->EngagementTime(), 0.95f, 1e-4f);
    run.kit->Update();  // a second call in the same frame adds nothing
    EXPECT_NEAR(run.kit->EngagementTime(), 0.95f, 1e-4f);
    run.Settle();
    EXPECT_EQ(engagements(), 0);

    for (int i = 0; i < 2; ++i) run.Frame(0.1f);
    run.Settle();
    EXPECT_EQ(engagements(), 1);
    EXPECT_NEAR(run.kit->EngagementTime(), 0.05f, 1e-3f) << "the remainder carries over";
}

TEST_F(CpiTestKitTest, DesktopReferrerQueryFailsAndIsTriedAgainNextLaunch) {
    LoopbackHttpServer server;
    {
        KitRun run(store, server.Url());
        run.Frame();  // the kit starts the query, and the same frame's step reads the answer
        EXPECT_FALSE(run.kit->InstallReferrerPending());
        run.Settle();
    }
    EXPECT_EQ(log.Count(Engine::LogType::Log, "InstallReferrerWrapper done : ResponseCode: 1"), 1);
    EXPECT_EQ(EventNames(server), (Names{"first_open", "session_start"}));
    EXPECT_FALSE(StoredRecord().sentInstallReferrer);

    KitRun again(store, server.Url());
    again.Frame();
    EXPECT_EQ(log.Count(Engine::LogType::Log, "InstallReferrerWrapper: startConnection called"), 2);
}

TEST_F(CpiTestKitTest, AnAnsweredReferrerIsSentOnceWithItsFacts) {
    Sdk::InstallReferrerClient::SetFactory([] {
        return std::make_unique<Sdk::DesktopInstallReferrerClient>(
            Sdk::InstallReferrerResponse::Ok, Sdk::ReferrerDetails{"utm_source=cpi&utm_medium=test", 1700000000, 1700000042});
    });
    LoopbackHttpServer server;
    {
        KitRun run(store, server.Url());
        run.Settle();
    }
    auto requests = server.RequestsByConnection();
    ASSERT_EQ(requests.size(), 3u);
    Engine::Json body = Body(requests[2]);
    EXPECT_EQ(body.value("eventName", ""), "install_referrer");
    Engine::Json parameters = Engine::Json::parse(body.value("parameters", "{}"));
    EXPECT_EQ(parameters.value("installReferrer", ""), "utm_source=cpi&utm_medium=test");
    EXPECT_EQ(parameters.value("referrerClickTimestampSeconds", ""), "1700000000");
    EXPECT_EQ(parameters.value("installBeginTimestampSeconds", ""), "1700000042");
    EXPECT_EQ(parameters.value("appVersion", ""), Engine::Application::version());
    EXPECT_TRUE(StoredRecord().sentInstallReferrer);

    KitRun again(store, server.Url());
    again.Settle();
    EXPECT_EQ(log.Count(Engine::LogType::Log, "InstallReferrerWrapper: startConnection called"), 1)
        << "no second query once the referrer was sent";
    EXPECT_EQ(server.Requests().size(), 4u);
}

TEST_F(CpiTestKitTest, AnalyticsHandsEventsTheBackEndCannotTake) {
    LoopbackHttpServer server;
    KitRun run(store, server.Url());
    Norvik::HyperCasual::ICpiTestKitEventSink& sink = *run.kit;
    sink.SendEvent("nv_level_fail");  // before the kit's own start: it starts first
    run.Settle();
    EXPECT_EQ(EventNames(server), (Names{"first_open", "session_start", "nv_level_fail"}));
}

TEST_F(CpiTestKitTest, AnUnreadableRecordStartsANewInstall) {
    store.SetString(CpiTestKit::saveDataKey, "{not json");
    LoopbackHttpServer server;
    KitRun run(store, server.Url());
    run.Settle();
    EXPECT_EQ(log.Count(Engine::LogType::Error, "cannot be read"), 1);
    EXPECT_EQ(EventNames(server), (Names{"first_open", "session_start"}));
    EXPECT_EQ(StoredRecord().userId, run.kit->Record().userId);
}

TEST(CpiTestKitSettings, SendEventUrlNeedsAKeyAndHttpsOrThisMachine) {
    struct Case {
        std::string endpoint;
        std::string key;
        std::string url;
    };
    for (const Case& c : {
             Case{"https://gateway.example.com", apiKey, "https://gateway.example.com/send-event"},
             Case{"https://gateway.example.com/", apiKey, "https://gateway.example.com/send-event"},
             Case{"https://gateway.example.com/send-event", apiKey, "https://gateway.example.com/send-event"},
             Case{"HTTPS://gateway.example.com/v1", apiKey, "HTTPS://gateway.example.com/v1/send-event"},
             Case{"http://127.0.0.1:8080", apiKey, "http://127.0.0.1:8080/send-event"},
             Case{"http://localhost/", apiKey, "http://localhost/send-event"},
             Case{"http://[::1]:9000", apiKey, "http://[::1]:9000/send-event"},
             Case{"http://gateway.example.com", apiKey, ""},
             Case{"http://localhost.example.com", apiKey, ""},
             Case{"http://127.0.0.1@example.com", apiKey, ""},
             // The host is the parsed one, and user-info is refused even in front of this machine.
             Case{"http://127.0.0.1:1@gateway.example/", apiKey, ""},
             Case{"http://localhost:80@host/", apiKey, ""},
             Case{"http://[::1]@host/", apiKey, ""},
             Case{"http://localhost:8080.gateway.example/", apiKey, ""},
             Case{"http://[::1].gateway.example/", apiKey, ""},
             Case{"http://user@127.0.0.1:8080", apiKey, ""},
             Case{"https://user:secret@gateway.example.com", apiKey, ""},
             Case{"http://127.9.8.7:8080", apiKey, "http://127.9.8.7:8080/send-event"},
             Case{"http://LOCALHOST:8080", apiKey, "http://LOCALHOST:8080/send-event"},
             Case{"http://128.0.0.1:8080", apiKey, ""},
             Case{"http://[::2]:8080", apiKey, ""},
             Case{"http://local host", apiKey, ""},
             Case{"ftp://gateway.example.com", apiKey, ""},
             Case{"", apiKey, ""},
             Case{"https://gateway.example.com", "", ""},
         }) {
        std::string problem;
        std::string url = CpiTestKitSettings{c.endpoint, c.key, 1.0f}.SendEventUrl(problem);
        EXPECT_EQ(url, c.url) << c.endpoint;
        EXPECT_EQ(problem.empty(), !c.url.empty()) << c.endpoint << ": " << problem;
    }
}

TEST(CpiTestKitSettings, TheEnvironmentOverridesTheContentRecord) {
    CpiTestKitSettings shipped = CpiTestKitSettings::Load();
    EXPECT_EQ(shipped.endpoint, "") << "no endpoint ships in content";
    EXPECT_EQ(shipped.apiKey, "") << "no key ships in content";

    setenv(CpiTestKitSettings::endpointVariable, "https://gateway.example.com", 1);
    setenv(CpiTestKitSettings::apiKeyVariable, apiKey, 1);
    CpiTestKitSettings configured = CpiTestKitSettings::Load();
    unsetenv(CpiTestKitSettings::endpointVariable);
    unsetenv(CpiTestKitSettings::apiKeyVariable);
    EXPECT_EQ(configured.endpoint, "https://gateway.example.com");
    EXPECT_EQ(configured.apiKey, apiKey);
    EXPECT_FLOAT_EQ(configured.requestTimeoutSeconds, shipped.requestTimeoutSeconds);
}

TEST(CpiTestKitLauncher, MakesOneKitFromItsTemplate) {
    Engine::World world;
    world.CreateObject("Launcher")->AddComponent<Norvik::HyperCasual::CpiTestKitLauncher>();
    world.CreateObject("Launcher2")->AddComponent<Norvik::HyperCasual::CpiTestKitLauncher>();
    // The kits made here must not touch the user's settings store or the network.
    ServicesTest::TempFolder folder;
    Engine::KeyValueStore store(folder.Path());
    auto holdStart = [&] {
        for (CpiTestKit* kit : world.FindObjectsOfType<CpiTestKit>(true)) {
            kit->store = &store;
            kit->gateway = CpiTestKitSettings{};
        }
    };
    world.Frame(1.0f / 60.0f);
    holdStart();
    world.Frame(1.0f / 60.0f);
    auto kits = world.FindObjectsOfType<CpiTestKit>(true);
    ASSERT_EQ(kits.size(), 1u);
    EXPECT_FLOAT_EQ(kits[0]->engagementEventInterval, 30.0f);
    EXPECT_EQ(kits[0]->appNamePostfix, "");
}

}  // namespace
