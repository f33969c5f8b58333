#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Enum.h"
#include "engine/core/Ref.h"

namespace Norvik::HyperCasual {

class AdjustWrapper;
class IFirebaseWrapper;

/// What `Analytics` needs of the product-test kit: it takes the names of events that the
/// analytics back end cannot take. The kit implements it.
class ICpiTestKitEventSink {
public:
    virtual ~ICpiTestKitEventSink() = default;
    virtual void SendEvent(const std::string& key) = 0;
};

/// The single funnel for analytics events: queues them until the back ends are attached and the
/// analytics back end has finished starting, then hands each to exactly one sink (Firebase when
/// ready, else the product-test kit when one was given, else nowhere). Main thread only.
class Analytics {
public:
    enum class EventType : std::int32_t { AppOpen = 0, LevelStart = 1, LevelEnd = 2, Custom = 3 };
    enum class ParamType : std::int32_t { LevelName = 0, Index = 1, Custom = 2 };
    enum class ValueType : std::int32_t { Int = 0, Float = 1, String = 2, Boolean = 3 };

    /// String values longer than this are cut to it.
    static constexpr std::size_t maxStringValueLength = 99;

    /// One typed event parameter, copied by value.
    struct Param {
        Analytics::ParamType Type = Analytics::ParamType::Custom;
        Analytics::ValueType ValueType = Analytics::ValueType::Int;
        std::string CustomName;  ///< the parameter's name when `Type` is Custom
        std::int64_t IntValue = 0;
        double FloatValue = 0.0;
        std::string StringValue;

        Param(std::string customName, std::string value);
        Param(std::string customName, const char* value);
        Param(std::string customName, double value);
        Param(std::string customName, std::int64_t value);
        Param(std::string customName, int value) : Param(std::move(customName), static_cast<std::int64_t>(value)) {}
        Param(Analytics::ParamType type, std::int64_t value);
        Param(Analytics::ParamType type, double value);
        Param(Analytics::ParamType type, std::string value);

        /// The custom name, or the parameter type's member name when it has none.
        std::string Name() const;
        /// Integer or floating-point text, or the string.
        std::string ValueText() const;
    };

    struct Event {
        Analytics::EventType Type = Analytics::EventType::Custom;
        std::string CustomName;  ///< set only for Custom events
        std::vector<Param> Parameters;

        Event(std::string customName, std::vector<Param> parameters);
        Event(Analytics::EventType type, std::vector<Param> parameters);

        /// The custom name of a Custom event, else the type's member name ("LevelStart").
        std::string Name() const;
        std::string ToString() const;
    };

    struct UserProperty {
        std::vector<std::pair<std::string, std::string>> Pairs;
    };

    /// The four values of a store purchase.
    struct StoreItem {
        std::string id;
        double localizedPrice = 0.0;
        std::string currencyCode;
        std::string transactionId;
    };

    explicit Analytics(Engine::Ref<ICpiTestKitEventSink> cpiTestKitWhenSendToNorvikEventServer = {});

    /// Attaches the back ends; sending may begin.
    void Start(std::shared_ptr<IFirebaseWrapper> firebase, Engine::Ref<AdjustWrapper> adjust);

    void AddEvent(EventType eventType, const std::string& customEventName, std::vector<Param> parameters);
    void AddEvent(EventType eventType, std::vector<Param> parameters);
    void AddEvent(const std::string& customEventName, std::vector<Param> parameters);
    void AddErrorEvent(const std::string& message);
    void AddRevenueEvent(const std::string& userPlacement, double revenue, const std::string& networkName,
                         const std::string& adUnitId, const std::string& maxPlacement);
    void AddPurchaseEvent(const std::string& id, double localizedPrice, const std::string& currencyCode,
                          const std::string& transactionId);
    void AddPurchaseEvent(const StoreItem& item);

    /// Replaces the pending user property. Only the first one of a run is ever sent.
    void SetUserProperty(UserProperty properties);

    void TrySend();
    void ManualUpdate() { TrySend(); }

    /// Events waiting for the back ends.
    std::size_t QueuedCount() const { return eventQueue.size(); }
    bool UserPropertySent() const { return userPropertySent; }

private:
    std::deque<Event> eventQueue;
    std::optional<UserProperty> userProperty;
    bool userPropertySent = false;
    Engine::Ref<AdjustWrapper> adjust;
    std::shared_ptr<IFirebaseWrapper> firebase;
    Engine::Ref<ICpiTestKitEventSink> cpiTestKit;
    bool sending = false;  ///< a sink that logs may add events while the queue is being sent
};

}  // namespace Norvik::HyperCasual

ENGINE_ENUM(Norvik::HyperCasual::Analytics::EventType,
            {Norvik::HyperCasual::Analytics::EventType::AppOpen, "AppOpen"},
            {Norvik::HyperCasual::Analytics::EventType::LevelStart, "LevelStart"},
            {Norvik::HyperCasual::Analytics::EventType::LevelEnd, "LevelEnd"},
            {Norvik::HyperCasual::Analytics::EventType::Custom, "Custom"});
ENGINE_ENUM(Norvik::HyperCasual::Analytics::ParamType,
            {Norvik::HyperCasual::Analytics::ParamType::LevelName, "LevelName"},
            {Norvik::HyperCasual::Analytics::ParamType::Index, "Index"},
            {Norvik::HyperCasual::Analytics::ParamType::Custom, "Custom"});
