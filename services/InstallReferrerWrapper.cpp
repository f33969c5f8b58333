/*
 * Asks the platform's install-referrer service for its details and joins them with facts about the
 * device. The constructor opens the connection with a listener, and `TryGetResult` is polled until
 * that listener has heard an answer. `Query` then reads the details, closes the connection and
 * collects the device facts. Standard exceptions do not reach the caller: they end up in the log
 * or in the result's `Error`.
 */
#include "services/InstallReferrerWrapper.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/resources/Records.h"

namespace Norvik::HyperCasual {

namespace {

/// Runs one device lookup; a failure is logged and leaves `fallback`.
template <class T, class Query>
T Lookup(Query&& lookup, T fallback) {
    // Each lookup has its own try block, so one failing call does not cost the facts read by the
    // others.
    try {
        return lookup();
    } catch (const std::exception& e) {
        Engine::Log::Exception(e);
        return fallback;
    }
}

// Multiplies as doubles, which avoids integer overflow on large products, and rounds down:
// 4096-byte blocks times 30,000,000 is about 114.4 GiB and gives 114.
std::int32_t WholeGibibytes(std::int64_t blockSize, std::int64_t blocks) {
    constexpr double gibibyte = 1024.0 * 1024.0 * 1024.0;
    return static_cast<std::int32_t>(std::floor(static_cast<double>(blockSize) * static_cast<double>(blocks) / gibibyte));
}

}  // namespace

void InstallReferrerWrapper::Result::Describe(Engine::Fields& f) {
    f("installReferrer", installReferrer);
    f("referrerClickTimestampSeconds", referrerClickTimestampSeconds);
    f("installBeginTimestampSeconds", installBeginTimestampSeconds);
    f("gaid", gaid);
    f("packageName", packageName);
    f("appVersion", appVersion);
    f("osVersion", osVersion);
    f("deviceModel", deviceModel);
    f("locale", locale);
    f("carrier", carrier);
    f("screenWidth", screenWidth);
    f("screenHeight", screenHeight);
    f("screenDensity", screenDensity);
    f("cpuCores", cpuCores);
    f("externalStorageTotalGb", externalStorageTotalGb);
    f("externalStorageFreeGb", externalStorageFreeGb);
    f("timezone", timezone);
}

std::string InstallReferrerWrapper::Result::ToString() const {
    return Error.empty() ? Engine::Records::ToText(*this) : Error;
}

InstallReferrerWrapper::InstallReferrerWrapper() {
    try {
        client = Sdk::InstallReferrerClient::Build();
        // The client is handed a reference to the listener, so the listener must exist before the
        // connection starts and is kept as a member while the query runs.
        listener = std::make_unique<Listener>();
        client->StartConnection(*listener);
        Engine::Log::Info("InstallReferrerWrapper: startConnection called");
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("InstallReferrerWrapper init exception: ") + e.what());
        // With both pointers empty, `TryGetResult` returns none from then on, so a failed start
        // shows only in the log.
        client.reset();
        listener.reset();
    }
}

InstallReferrerWrapper::~InstallReferrerWrapper() = default;

std::optional<InstallReferrerWrapper::Result> InstallReferrerWrapper::TryGetResult() {
    if (!client || !listener || !listener->Done()) return std::nullopt;
    Result result = Query();
    // `Query` needs both objects, so they are released only after it. Their absence makes the next
    // call return none.
    listener.reset();
    client.reset();
    Engine::Log::Info("InstallReferrerWrapper done : " + result.ToString());
    return result;
}

InstallReferrerWrapper::Result InstallReferrerWrapper::Query() {
    Result result;
    try {
        // A disconnection without a response code also counts as an answer and lands here, giving
        // "ResponseCode: " with nothing after it; a code of 2 gives "ResponseCode: 2".
        if (!listener->responseCode || *listener->responseCode != Sdk::InstallReferrerResponse::Ok) {
            client->EndConnection();
            result.Error = "ResponseCode: " + (listener->responseCode ? std::to_string(*listener->responseCode) : "");
            return result;
        }
        std::optional<Sdk::ReferrerDetails> details = client->GetInstallReferrer();
        if (!details) {
            client->EndConnection();
            result.Error = "ReferrerDetails null";
            return result;
        }
        // The details are already held in a local value, so the connection can end before they are
        // read.
        client->EndConnection();
        std::shared_ptr<Sdk::IDeviceInfo> device = Sdk::DeviceInfo::Get();
        // A missing id becomes "". This call is not wrapped in `Lookup`, so an exception from it
        // ends the query with an `Error` before the referrer fields are filled.
        gaid = device->AdvertisingId().value_or("");
        Engine::Log::Info("InstallReferrerWrapper: GAID=" + gaid);
        result.installReferrer = details->installReferrer;
        result.referrerClickTimestampSeconds = std::to_string(details->referrerClickTimestampSeconds);
        result.installBeginTimestampSeconds = std::to_string(details->installBeginTimestampSeconds);
        result.gaid = gaid;
        FillDeviceFacts(result, *device);
    } catch (const Sdk::PlatformException& e) {
        result.Error = std::string("AndroidJavaException: ") + e.what();
    } catch (const std::exception& e) {
        result.Error = std::string("Exception: ") + e.what();
    }
    return result;
}

void InstallReferrerWrapper::FillDeviceFacts(Result& result, Sdk::IDeviceInfo& device) {
    result.packageName = Lookup([&] { return device.PackageName(); }, std::string());
    result.appVersion = Lookup([&] { return device.AppVersion(); }, std::string());
    result.osVersion = Lookup([&] { return device.OsVersion(); }, std::string());
    std::string manufacturer = Lookup([&] { return device.Manufacturer(); }, std::string());
    std::string model = Lookup([&] { return device.Model(); }, std::string());
    result.deviceModel = manufacturer.empty() ? model : manufacturer + " " + model;
    // Language and country share one lookup, so a failure of either gives "" rather than half a
    // locale.
    result.locale = Lookup([&] { return device.LocaleLanguage() + "_" + device.LocaleCountry(); }, std::string());
    result.carrier = Lookup([&] { return device.NetworkOperatorName(); }, std::string());
    Sdk::DisplayMetrics display = Lookup([&] { return device.DefaultDisplayMetrics(); }, Sdk::DisplayMetrics{});
    result.screenWidth = display.widthPixels;
    result.screenHeight = display.heightPixels;
    result.screenDensity = display.density;
    result.cpuCores = Lookup([&] { return device.AvailableProcessors(); }, 0);
    // Total and free space come from the same reading, so the two figures describe one moment and
    // share one fallback.
    Sdk::StorageStats storage = Lookup([&] { return device.ExternalStorage(); }, Sdk::StorageStats{});
    result.externalStorageTotalGb = WholeGibibytes(storage.blockSize, storage.blockCount);
    result.externalStorageFreeGb = WholeGibibytes(storage.blockSize, storage.availableBlocks);
    result.timezone = Lookup([&] { return device.TimeZoneId(); }, std::string());
}

}  // namespace Norvik::HyperCasual
