#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "services/Analytics.h"
#include "services/CpiTestKitSettings.h"

namespace Engine {
class KeyValueStore;
}

namespace Norvik::HyperCasual {

class InstallReferrerWrapper;

/// Reports product-test events (first open, session start, engagement, install referrer, and
/// every analytics event the analytics back end did not take) to the event gateway. Meant for
/// test builds without the Firebase SDK: where that SDK is linked the kit sends nothing. Requests
/// are fire and forget: a failure is logged and the event is lost. Engine-driven; main thread only.
class CpiTestKit final : public Engine::Component, public ICpiTestKitEventSink {
public:
    static constexpr const char* saveDataKey = "Norvik.HyperCasual.CpiTestKit.SaveData";

    /// The kit's stored record, JSON under `saveDataKey`.
    struct SaveData {
        std::string appNamePostfix;       ///< copied from the component on the first start
        std::string userId;               ///< a random GUID, made on the first start
        bool sentInstallReferrer = false;

        void Describe(Engine::Fields& f);
    };

    /// The body of one gateway request, JSON.
    struct EventBody {
        std::string userId;
        std::string applicationName;
        std::string eventName;
        std::string parameters;  ///< JSON text; "" when the event has none

        void Describe(Engine::Fields& f);
    };

    // Settings
    std::string appNamePostfix;             ///< added to the product name as "_" + postfix
    float engagementEventInterval = 30.0f;  ///< seconds of play between "engagement" events

    /// The gateway. Read from content and the environment when the kit starts, unless set before.
    std::optional<CpiTestKitSettings> gateway;
    Engine::KeyValueStore* store = nullptr;  ///< null: the data folder's shared store

    CpiTestKit();
    ~CpiTestKit() override;

    /// Reads or makes the record and sends the start events; acts once.
    void EnsureStarted();
    /// Sends `key` without parameters (the analytics funnel's entry point).
    void SendEvent(const std::string& key) override;
    void OnLevelStart();
    void OnLevelEnd(bool justLooped);
    void SendEventToServer(const std::string& userId, const std::string& key, const std::string& parameterJson);
    void Save();
    /// Whether the application carries the Firebase SDK.
    static bool IsFirebaseAvailable();

    /// "Brakefin", or "Brakefin_" + the stored postfix when it has one.
    std::string ApplicationName() const;
    bool Started() const { return started; }
    bool MustUseFirebase() const { return mustUseFirebase; }
    const SaveData& Record() const { return saveData; }
    bool InstallReferrerPending() const { return installReferrerWrapper != nullptr; }
    /// Seconds of play counted towards the next "engagement" event.
    float EngagementTime() const { return time; }

    void Describe(Engine::Fields& f) override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool LoadOrCreateRecord();  ///< true when the record is new
    Engine::KeyValueStore& Store() const;

    bool started = false;
    float time = 0.0f;
    std::int32_t lastUpdateFrame = INT32_MIN;
    SaveData saveData;
    bool mustUseFirebase = false;
    std::unique_ptr<InstallReferrerWrapper> installReferrerWrapper;
    bool gatewayProblemLogged = false;
};

/// Makes sure the scene has a product-test kit: when it starts and finds none, it makes one from
/// the template "Norvik/HyperCasual/Prefabs/CpiTestKit".
class CpiTestKitLauncher final : public Engine::Component {
public:
    static constexpr const char* kitTemplatePath = "Norvik/HyperCasual/Prefabs/CpiTestKit";

    void Start() override;
};

}  // namespace Norvik::HyperCasual
