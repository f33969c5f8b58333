/*
 * Sends product-test events to the gateway as JSON POST requests, all through SendEventToServer,
 * which drops them when Firebase is linked or no usable gateway URL exists. EnsureStarted must
 * have run before an event goes out, because it settles the gateway, the Firebase switch and the
 * user id that sending relies on; the public event methods therefore call it themselves. After
 * that, Update adds the timed engagement event and waits for the install referrer. The launcher at
 * the end creates a kit from a template when the world has none.
 */
#include "services/CpiTestKit.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Application.h"
#include "engine/resources/Records.h"
#include "engine/resources/Template.h"
#include "engine/storage/KeyValueStore.h"
#include "services/InstallReferrerWrapper.h"
#include "services/sdk/LinkedSdks.h"

namespace Norvik::HyperCasual {

ENGINE_COMPONENT(CpiTestKit);
ENGINE_COMPONENT(CpiTestKitLauncher);

namespace {

constexpr float maxEngagementStep = 0.05f;  ///< seconds one frame may add to the engagement time

/// A random (version 4) GUID in its 36-character hyphenated form.
std::string NewGuid() {
    std::random_device entropy;
    std::array<unsigned char, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        // One draw fills four bytes, lowest byte first, so four draws make the 16 bytes.
        std::uint32_t word = entropy();
        for (std::size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<unsigned char>(word >> (8 * j));
    }
    // The high half of byte 6 becomes the version, 4 (0xAB turns into 0x4B), and the top two bits
    // of byte 8 become the variant, binary 10 (0xFF turns into 0xBF). The other 122 bits stay
    // random.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    std::string text;
    char hex[3];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give the groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        text += hex;
    }
    return text;
}

}  // namespace

// Both are defined here because the header only forward-declares InstallReferrerWrapper, and the
// unique_ptr that owns it needs the complete type to delete it.
CpiTestKit::CpiTestKit() = default;
CpiTestKit::~CpiTestKit() = default;

void CpiTestKit::SaveData::Describe(Engine::Fields& f) {
    f("appNamePostfix", appNamePostfix);
    f("userId", userId);
    f("sentInstallReferrer", sentInstallReferrer);
}

void CpiTestKit::EventBody::Describe(Engine::Fields& f) {
    f("userId", userId);
    f("applicationName", applicationName);
    f("eventName", eventName);
    f("parameters", parameters);
}

void CpiTestKit::Describe(Engine::Fields& f) {
    f("appNamePostfix", appNamePostfix);
    f("engagementEventInterval", engagementEventInterval);
}

bool CpiTestKit::IsFirebaseAvailable() { return Sdk::LinkedSdks::Firebase(); }

void CpiTestKit::Start() { EnsureStarted(); }

void CpiTestKit::EnsureStarted() {
    if (started) return;
    // Set before the work below, so a call that arrives during the start returns at once and the
    // start events are sent a single time.
    started = true;
    if (!gateway) gateway = CpiTestKitSettings::Load();
    // Must come before the first SendEventToServer: the flag is false by default, and events would
    // go out even with Firebase linked.
    mustUseFirebase = IsFirebaseAvailable();
    Engine::Log::Info(std::string("CpiTestKit: mustUseFirebase=") + (mustUseFirebase ? "true" : "false"));
    bool isNew = LoadOrCreateRecord();
    if (isNew) SendEventToServer(saveData.userId, "first_open", "");
    // A pending wrapper exists only while the record says the referrer is unsent; Update polls it
    // and releases it.
    if (!saveData.sentInstallReferrer) installReferrerWrapper = std::make_unique<InstallReferrerWrapper>();
    SendEventToServer(saveData.userId, "session_start", "");
    // LoadOrCreateRecord only fills a new record in memory; this stores it, so that the next
    // launch finds the same user id and sends no "first_open".
    if (isNew) Save();
}

Engine::KeyValueStore& CpiTestKit::Store() const { return store ? *store : Engine::KeyValueStore::Shared(); }

bool CpiTestKit::LoadOrCreateRecord() {
    Engine::KeyValueStore& storage = Store();
    if (storage.HasKey(saveDataKey)) {
        SaveData loaded;
        // Text that parses but has an empty user id counts as unreadable too. Reading into a local
        // keeps a half-filled record out of saveData.
        if (Engine::Records::FromText(storage.GetString(saveDataKey), loaded, saveDataKey) && !loaded.userId.empty()) {
            saveData = std::move(loaded);
            return false;
        }
        // Without a user id the record cannot name this install any more; it starts over as a
        // new one, and the old text is replaced when the new record is saved.
        Engine::Log::Error(std::string("CpiTestKit: the stored record under ") + saveDataKey +
                           " cannot be read; starting a new one");
    }
    saveData = SaveData{};
    // The postfix is fixed with the record. ApplicationName reads this copy, so a later change to
    // the component's setting does not rename an existing install.
    saveData.appNamePostfix = appNamePostfix;
    saveData.userId = NewGuid();
    return true;
}

void CpiTestKit::Save() {
    Engine::KeyValueStore& storage = Store();
    storage.SetString(saveDataKey, Engine::Records::ToText(saveData));
    storage.Save();
}

std::string CpiTestKit::ApplicationName() const {
    std::string name = Engine::Application::productName();
    if (!saveData.appNamePostfix.empty()) name += "_" + saveData.appNamePostfix;
    return name;
}

void CpiTestKit::SendEvent(const std::string& key) {
    // The funnel may call before the engine has run Start; without this the event would carry an
    // empty user id.
    EnsureStarted();
    SendEventToServer(saveData.userId, key, "");
}

void CpiTestKit::OnLevelStart() {
    EnsureStarted();
    SendEventToServer(saveData.userId, "level_start", "");
}

void CpiTestKit::OnLevelEnd(bool justLooped) {
    EnsureStarted();
    SendEventToServer(saveData.userId, "level_end", "");
    // A loop is reported in addition to the level end, after it, so one call can send two events.
    if (justLooped) SendEventToServer(saveData.userId, "level_loop", "");
}

void CpiTestKit::SendEventToServer(const std::string& userId, const std::string& key, const std::string& parameterJson) {
    if (mustUseFirebase) return;
    // Covers a direct call made before EnsureStarted has loaded the settings.
    if (!gateway) gateway = CpiTestKitSettings::Load();
    std::string problem;
    std::string url = gateway->SendEventUrl(problem);
    if (url.empty()) {
        // The URL is worked out again for each event, but the problem is logged once per kit, so a
        // build without a gateway does not fill the log.
        if (!gatewayProblemLogged) Engine::Log::Warning("CpiTestKit: " + problem + "; events are not sent");
        gatewayProblemLogged = true;
        return;
    }

    EventBody body{userId, ApplicationName(), key, parameterJson};
    Engine::HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = {{"Content-Type", "application/json"}, {"x-api-key", gateway->apiKey}};
    request.body = Engine::Records::ToText(body);
    request.timeoutSeconds = gateway->requestTimeoutSeconds;
    // The completion touches nothing of the kit, so it is safe after the kit is gone; the world's
    // client drops it when the world ends.
    Engine::HttpClient::Of(*world()).Send(std::move(request), [](const Engine::HttpResponse& response) {
        if (!response.Succeeded()) Engine::Log::Error("Error: " + response.error);
    });
}

void CpiTestKit::Update() {
    int frame = Engine::Time::frameCount();
    // A second call within the same frame returns here, so its time is not counted twice.
    if (frame == lastUpdateFrame) return;
    lastUpdateFrame = frame;

    // Unscaled time keeps counting when the game slows or pauses its clock. The cap keeps a stall
    // out of the play time: a 2-second hitch adds 0.05 seconds, and the default 30 seconds need at
    // least 600 frames.
    time += std::min(Engine::Time::unscaledDeltaTime(), maxEngagementStep);
    if (time >= engagementEventInterval) {
        SendEventToServer(saveData.userId, "engagement", "");
        // Subtracting keeps the excess for the next interval: 30.02 leaves 0.02, where a reset to
        // zero would drift.
        time -= engagementEventInterval;
    }

    if (!installReferrerWrapper) return;
    std::optional<InstallReferrerWrapper::Result> result = installReferrerWrapper->TryGetResult();
    // No result yet means the query is still running; the wrapper stays and is asked again next
    // frame.
    if (!result) return;
    if (result->Error.empty()) {
        SendEventToServer(saveData.userId, "install_referrer", result->ToString());
        // Stored at once, so later launches create no wrapper and the referrer is not reported
        // again.
        saveData.sentInstallReferrer = true;
        Save();
    }
    // A failed query is tried again at the next launch.
    installReferrerWrapper.reset();
}

void CpiTestKit::OnDestroy() { installReferrerWrapper.reset(); }

void CpiTestKitLauncher::Start() {
    // A kit already in the world wins; a second one would send its own session and engagement
    // events.
    if (!world()->FindObjectsOfType<CpiTestKit>(true).empty()) return;
    auto kitTemplate = Engine::Resources::Load<Engine::Template>(kitTemplatePath);
    if (!kitTemplate) {
        Engine::Log::Error(std::string("CpiTestKitLauncher: cannot make the product-test kit from ") + kitTemplatePath);
        return;
    }
    Engine::Instantiate(kitTemplate);
}

}  // namespace Norvik::HyperCasual
