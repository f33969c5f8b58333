/*
 * Tests a query that asks an install referrer client for its details and hands back one Result,
 * holding either an error text or the referrer with facts about the device. The wrapper starts the
 * query in its constructor, using the client that the static factory makes, so a test must call
 * UseClient before it creates the wrapper and can then read TryGetResult. The device facts are
 * also tested without a query, by passing a device straight to FillDeviceFacts. The fixture
 * captures the log and clears the static factories after each test, so that no fake reaches the
 * next one.
 */
#include <gtest/gtest.h>

#include <sys/statvfs.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/resources/Fields.h"
#include "services/InstallReferrerWrapper.h"
#include "services/ServicesTestSupport.h"
#include "services/sdk/DeviceInfo.h"
#include "services/sdk/InstallReferrerClient.h"

namespace {

using Norvik::HyperCasual::InstallReferrerWrapper;
namespace Sdk = Norvik::Sdk;

/// A client whose detail query fails the way a platform call can.
class ThrowingClient final : public Sdk::IInstallReferrerClient {
public:
    // The flag picks the kind of exception, because the wrapper words the two kinds differently in
    // its error.
    explicit ThrowingClient(bool platformFailure) : platformFailure(platformFailure) {}
    void StartConnection(Sdk::InstallReferrerStateListener& listener) override {
        // The answer comes from inside StartConnection, so the wrapper's listener must be ready
        // before it connects.
        listener.OnInstallReferrerSetupFinished(Sdk::InstallReferrerResponse::Ok);
    }
    std::optional<Sdk::ReferrerDetails> GetInstallReferrer() override {
        if (platformFailure) throw Sdk::PlatformException("RemoteException: binder died");
        throw std::runtime_error("out of luck");
    }
    void EndConnection() override {}

private:
    bool platformFailure;
};

/// A device on which every lookup fails.
class BrokenDevice final : public Sdk::IDeviceInfo {
public:
    // The one lookup here that does answer; the test using this device checks fields whose lookups
    // throw.
    std::optional<std::string> AdvertisingId() override { return "ad-id-1"; }
    std::string PackageName() override { throw Sdk::PlatformException("no package manager"); }
    std::string AppVersion() override { throw Sdk::PlatformException("no package"); }
    std::string OsVersion() override { throw Sdk::PlatformException("no build"); }
    std::string Manufacturer() override { throw Sdk::PlatformException("no build"); }
    std::string Model() override { throw Sdk::PlatformException("no build"); }
    std::string LocaleLanguage() override { throw Sdk::PlatformException("no locale"); }
    std::string LocaleCountry() override { throw Sdk::PlatformException("no locale"); }
    std::string NetworkOperatorName() override { throw Sdk::PlatformException("no telephony"); }
    Sdk::DisplayMetrics DefaultDisplayMetrics() override { throw Sdk::PlatformException("no window manager"); }
    int AvailableProcessors() override { throw Sdk::PlatformException("no runtime"); }
    Sdk::StorageStats ExternalStorage() override { throw Sdk::PlatformException("no storage"); }
    std::string TimeZoneId() override { throw Sdk::PlatformException("no time zone"); }
};

/// A device with a given maker and model; every other lookup answers blank.
class NamedDevice final : public Sdk::IDeviceInfo {
public:
    NamedDevice(std::string manufacturer, std::string model) : manufacturer(std::move(manufacturer)), model(std::move(model)) {}
    std::optional<std::string> AdvertisingId() override { return std::nullopt; }
    std::string PackageName() override { return {}; }
    std::string AppVersion() override { return {}; }
    std::string OsVersion() override { return {}; }
    std::string Manufacturer() override { return manufacturer; }
    std::string Model() override { return model; }
    std::string LocaleLanguage() override { return {}; }
    std::string LocaleCountry() override { return {}; }
    std::string NetworkOperatorName() override { return {}; }
    Sdk::DisplayMetrics DefaultDisplayMetrics() override { return {}; }
    int AvailableProcessors() override { return 1; }
    // Block size first, then the total and the free blocks.
    Sdk::StorageStats ExternalStorage() override { return {4096, 1L << 20, 1L << 19}; }
    std::string TimeZoneId() override { return {}; }

private:
    std::string manufacturer, model;
};

class InstallReferrerWrapperTest : public ::testing::Test {
protected:
    // As a fixture member it is capturing before the test body runs, and so catches what the
    // wrapper logs from its constructor.
    ServicesTest::LogCapture log;

    void TearDown() override {
        // The factories are static and outlive the test. An empty function removes the fake, and
        // the desktop test relies on none being set.
        Sdk::InstallReferrerClient::SetFactory({});
        Sdk::DeviceInfo::SetFactory({});
    }

    static void UseClient(std::function<std::unique_ptr<Sdk::IInstallReferrerClient>()> make) {
        Sdk::InstallReferrerClient::SetFactory(std::move(make));
    }
};

/// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // The old value is copied into a string at once, since setenv may invalidate the pointer
    // getenv returned. A null value removes the variable for the scope.
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) previous = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // A variable that did not exist before is removed again rather than left behind as an empty
    // one.
    ~ScopedEnv() {
        if (previous) setenv(name, previous->c_str(), 1);
        else unsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; string literals do.
    const char* name;
    // Empty optional means the variable was not set, which differs from being set to an empty
    // string.
    std::optional<std::string> previous;
};

TEST_F(InstallReferrerWrapperTest, OnTheDesktopTheServiceIsUnavailable) {
    InstallReferrerWrapper wrapper;
    EXPECT_EQ(log.Count(Engine::LogType::Log, "InstallReferrerWrapper: startConnection called"), 1);
    std::optional<InstallReferrerWrapper::Result> result = wrapper.TryGetResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Error, "ResponseCode: 1");
    // A Result with an error prints just that text, not JSON.
    EXPECT_EQ(result->ToString(), "ResponseCode: 1");
    EXPECT_EQ(log.Count(Engine::LogType::Log, "InstallReferrerWrapper done : ResponseCode: 1"), 1);
    EXPECT_FALSE(wrapper.TryGetResult()) << "the query is over once its result was read";
}

TEST_F(InstallReferrerWrapperTest, FailedQueriesNameWhatWentWrong) {
    struct Case {
        const char* label;
        std::function<std::unique_ptr<Sdk::IInstallReferrerClient>()> make;
        std::string error;
    };
    // Returns a factory that holds its own copies of the code and details, as it is called long
    // after this lambda's arguments are gone.
    auto answering = [](int code, std::optional<Sdk::ReferrerDetails> details = std::nullopt) {
        return [=] { return std::make_unique<Sdk::DesktopInstallReferrerClient>(code, details); };
    };
    for (const Case& c : {
             // The texts show how far the query got. A code other than Ok is reported as a
             // response code, and the disconnected case expects no number after it. Ok without
             // details has a text of its own, and an exception from the detail query gets a prefix
             // according to its type.
             Case{"feature not supported", answering(Sdk::InstallReferrerResponse::FeatureNotSupported), "ResponseCode: 2"},
             Case{"disconnected", answering(Sdk::InstallReferrerResponse::ServiceDisconnected), "ResponseCode: "},
             Case{"no details", answering(Sdk::InstallReferrerResponse::Ok), "ReferrerDetails null"},
             Case{"platform failure", [] { return std::make_unique<ThrowingClient>(true); },
                  "AndroidJavaException: RemoteException: binder died"},
             Case{"other failure", [] { return std::make_unique<ThrowingClient>(false); }, "Exception: out of luck"},
         }) {
        UseClient(c.make);
        InstallReferrerWrapper wrapper;
        std::optional<InstallReferrerWrapper::Result> result = wrapper.TryGetResult();
        ASSERT_TRUE(result) << c.label;
        EXPECT_EQ(result->Error, c.error) << c.label;
        EXPECT_EQ(result->installReferrer, "") << c.label;
    }
}

TEST_F(InstallReferrerWrapperTest, AClientThatCannotBeMadeNeverAnswers) {
    // The return type is spelled out because the body only throws, and the lambda would otherwise
    // be deduced to return void.
    UseClient([]() -> std::unique_ptr<Sdk::IInstallReferrerClient> { throw Sdk::PlatformException("no activity"); });
    InstallReferrerWrapper wrapper;
    // The exception stays inside the constructor and ends up in the log alone. No Result with an
    // error follows, so a caller that polls needs its own limit on waiting.
    EXPECT_EQ(log.Count(Engine::LogType::Error, "InstallReferrerWrapper init exception: no activity"), 1);
    EXPECT_FALSE(wrapper.TryGetResult());
}

TEST_F(InstallReferrerWrapperTest, AnAnsweredQueryCarriesReferrerAndDeviceFactsAsJson) {
    UseClient([] {
        return std::make_unique<Sdk::DesktopInstallReferrerClient>(Sdk::InstallReferrerResponse::Ok,
                                                                   Sdk::ReferrerDetails{"utm_source=x", 11, 22});
    });
    InstallReferrerWrapper wrapper;
    std::optional<InstallReferrerWrapper::Result> result = wrapper.TryGetResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Error, "");
    // The advertising id line is logged even though the id is blank here.
    EXPECT_EQ(log.Count(Engine::LogType::Log, "InstallReferrerWrapper: GAID="), 1);

    Engine::Json json = Engine::Json::parse(result->ToString());
    // The keys are compared in the order they are written, which is not alphabetical, so
    // reordering the fields fails this test. Error is not among them.
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "installReferrer", "referrerClickTimestampSeconds", "installBeginTimestampSeconds", "gaid",
                        "packageName", "appVersion", "osVersion", "deviceModel", "locale", "carrier", "screenWidth",
                        "screenHeight", "screenDensity", "cpuCores", "externalStorageTotalGb", "externalStorageFreeGb",
                        "timezone"}));
    EXPECT_EQ(json["installReferrer"], "utm_source=x");
    // The timestamps are written as strings, not as JSON numbers.
    EXPECT_EQ(json["referrerClickTimestampSeconds"], "11");
    EXPECT_EQ(json["installBeginTimestampSeconds"], "22");
    EXPECT_EQ(json["gaid"], "") << "a desktop has no advertising id";
    EXPECT_EQ(log.Count(Engine::LogType::Log, "InstallReferrerWrapper done : {\"installReferrer\""), 1);
}

TEST_F(InstallReferrerWrapperTest, DesktopDeviceFactsComeFromTheOs) {
    // Both variables are set before the device is asked, so the results do not depend on the
    // machine's settings. The part after the dot is cut, leaving ja_JP.
    ScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
    ScopedEnv zone("TZ", "Asia/Tokyo");
    Sdk::DesktopDeviceInfo device;
    InstallReferrerWrapper::Result result;
    InstallReferrerWrapper::FillDeviceFacts(result, device);

    // The expected values come from the same system calls, so the test holds on whichever machine
    // runs it.
    utsname name{};
    uname(&name);
    // The struct keyword is needed because statvfs is also the name of the function called next.
    struct statvfs stats {};
    statvfs(Sdk::DesktopDeviceInfo::StorageFolder().c_str(), &stats);
    // The cast cuts off the fraction, so 4.9 GiB counts as 4.
    auto gib = [](double bytes) { return static_cast<int>(bytes / (1024.0 * 1024.0 * 1024.0)); };

    EXPECT_EQ(result.packageName, "services_tests");
    EXPECT_EQ(result.appVersion, Engine::Application::version());
    EXPECT_EQ(result.osVersion, std::string(name.sysname) + " " + name.release);
    EXPECT_EQ(result.locale, "ja_JP");
    EXPECT_EQ(result.carrier, "");
    EXPECT_EQ(result.screenWidth, Engine::Screen::width());
    EXPECT_EQ(result.screenHeight, Engine::Screen::height());
    EXPECT_EQ(result.cpuCores, static_cast<int>(std::thread::hardware_concurrency()));
    // f_blocks is counted in units of f_frsize. Both are made double before multiplying, so the
    // byte count cannot overflow an integer.
    EXPECT_EQ(result.externalStorageTotalGb, gib(static_cast<double>(stats.f_frsize) * static_cast<double>(stats.f_blocks)));
    // Free space can change between two queries, so it is only held against the total and not
    // against an exact number.
    EXPECT_GE(result.externalStorageTotalGb, result.externalStorageFreeGb);
    EXPECT_EQ(result.timezone, "Asia/Tokyo");
    EXPECT_EQ(log.Count(Engine::LogType::Exception), 0);
}

TEST_F(InstallReferrerWrapperTest, LocaleAndModelFollowTheirRules) {
    struct Case {
        const char* lcAll;
        const char* lang;
        std::string locale;
    };
    // LC_ALL wins over LANG when set: the second case gives C, which has neither language nor
    // country, so only the joining underscore is left. The first case loses its charset and
    // modifier, and a language without a country keeps the underscore, as in pt_.
    for (const Case& c : {Case{nullptr, "de_AT.UTF-8@euro", "de_AT"}, Case{"C", "fr_FR", "_"},
                          Case{nullptr, "pt", "pt_"}}) {
        ScopedEnv all("LC_ALL", c.lcAll);
        // Unset so that a value from the machine running the test cannot come in ahead of LANG.
        ScopedEnv messages("LC_MESSAGES", nullptr);
        ScopedEnv lang("LANG", c.lang);
        Sdk::DesktopDeviceInfo device;
        InstallReferrerWrapper::Result result;
        InstallReferrerWrapper::FillDeviceFacts(result, device);
        // Streaming a null char pointer is undefined, hence the check on lcAll; lang is set in
        // each case.
        EXPECT_EQ(result.locale, c.locale) << (c.lcAll ? c.lcAll : "") << " / " << c.lang;
    }
}

TEST_F(InstallReferrerWrapperTest, DeviceModelIsMakerAndModelOrTheModelAlone) {
    // With a blank maker the model must stand alone, without a leading space.
    for (auto [maker, model, expected] : {std::tuple{"Google", "Pixel 8", "Google Pixel 8"}, std::tuple{"", "Pixel 8", "Pixel 8"}}) {
        NamedDevice device(maker, model);
        InstallReferrerWrapper::Result result;
        InstallReferrerWrapper::FillDeviceFacts(result, device);
        EXPECT_EQ(result.deviceModel, expected);
        // 4096-byte blocks: 2^20 of them make 4 GiB, 2^19 make 2 GiB.
        EXPECT_EQ(result.externalStorageTotalGb, 4);
        EXPECT_EQ(result.externalStorageFreeGb, 2);
    }
}

// Every failure is caught on its own, so the lookups after it still run and the time zone failure
// is logged too.
TEST_F(InstallReferrerWrapperTest, LookupsThatFailAreLoggedAndLeaveBlanks) {
    BrokenDevice device;
    InstallReferrerWrapper::Result result;
    InstallReferrerWrapper::FillDeviceFacts(result, device);
    EXPECT_EQ(result.packageName, "");
    EXPECT_EQ(result.deviceModel, "");
    // A lookup that throws leaves the field untouched, unlike a locale without parts, which yields
    // a lone underscore.
    EXPECT_EQ(result.locale, "");
    EXPECT_EQ(result.screenWidth, 0);
    EXPECT_EQ(result.cpuCores, 0);
    EXPECT_EQ(result.externalStorageTotalGb, 0);
    EXPECT_EQ(result.timezone, "");
    EXPECT_EQ(result.Error, "") << "a failed lookup is not a failed query";
    EXPECT_EQ(log.Count(Engine::LogType::Exception, "PlatformException"), 11);
}

}  // namespace
