/*
 * Queues analytics events and passes them to Firebase once it has finished initialising, or to the
 * test-kit sink when Firebase ends up not ready. The `AddEvent` overloads and the error, revenue
 * and purchase helpers all feed one queue, which `TrySend` drains in order. Each addition, `Start`
 * and `SetUserProperty` call `TrySend`, so anything added early waits there until both wrappers
 * are set. Revenue and purchases also go to the attribution wrapper at once, outside the queue.
 */
#include "services/Analytics.h"

#include <exception>
#include <sstream>

#include "engine/core/Log.h"
#include "services/AdjustWrapper.h"
#include "services/FirebaseWrapper.h"

namespace Norvik::HyperCasual {

namespace {

/// The first `maxStringValueLength` characters; counted in UTF-8 code points so that a cut never
/// splits a character.
std::string CutStringValue(std::string value) {
    // Counts the characters begun so far. UTF-8 continuation bytes have the form 10xxxxxx and are
    // skipped, so a two-byte "é" counts once. The cut happens at the first byte of the character
    // after the limit; a value of exactly the limit never meets such a byte and stays whole.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        bool startsCharacter = (static_cast<unsigned char>(value[i]) & 0xC0) != 0x80;
        if (!startsCharacter) continue;
        if (characters == Analytics::maxStringValueLength) {
            value.resize(i);
            break;
        }
        ++characters;
    }
    return value;
}

// Default stream formatting keeps six significant digits, so 1234.5678 reads 1234.57. This affects
// text only; a `Param` holds the full double.
std::string NumberText(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

// --- Param -----------------------------------------------------------------------------------

Analytics::Param::Param(std::string customName, std::string value)
    : Type(ParamType::Custom), ValueType(Analytics::ValueType::String), CustomName(std::move(customName)),
      StringValue(CutStringValue(std::move(value))) {}

// A null pointer becomes empty text, because building a `std::string` from null is undefined.
Analytics::Param::Param(std::string customName, const char* value)
    : Param(std::move(customName), std::string(value ? value : "")) {}

Analytics::Param::Param(std::string customName, double value)
    : Type(ParamType::Custom), ValueType(Analytics::ValueType::Float), CustomName(std::move(customName)),
      FloatValue(value) {}

Analytics::Param::Param(std::string customName, std::int64_t value)
    : Type(ParamType::Custom), ValueType(Analytics::ValueType::Int), CustomName(std::move(customName)),
      IntValue(value) {}

Analytics::Param::Param(Analytics::ParamType type, std::int64_t value)
    : Type(type), ValueType(Analytics::ValueType::Int), IntValue(value) {}

Analytics::Param::Param(Analytics::ParamType type, double value)
    : Type(type), ValueType(Analytics::ValueType::Float), FloatValue(value) {}

Analytics::Param::Param(Analytics::ParamType type, std::string value)
    : Type(type), ValueType(Analytics::ValueType::String), StringValue(CutStringValue(std::move(value))) {}

// A non-empty custom name wins; otherwise the enum name of the type is used.
std::string Analytics::Param::Name() const {
    if (!CustomName.empty()) return CustomName;
    return std::string(Engine::EnumName(Type));
}

std::string Analytics::Param::ValueText() const {
    switch (ValueType) {
        case Analytics::ValueType::Int: return std::to_string(IntValue);
        case Analytics::ValueType::Float: return NumberText(FloatValue);
        case Analytics::ValueType::String: return StringValue;
        // Booleans share `IntValue`: zero is "False", any other number "True".
        case Analytics::ValueType::Boolean: return IntValue != 0 ? "True" : "False";
    }
    return {};
}

// --- Event -----------------------------------------------------------------------------------

Analytics::Event::Event(std::string customName, std::vector<Param> parameters)
    : Type(EventType::Custom), CustomName(std::move(customName)), Parameters(std::move(parameters)) {}

Analytics::Event::Event(Analytics::EventType type, std::vector<Param> parameters)
    : Type(type), Parameters(std::move(parameters)) {}

// Unlike a parameter, a custom event returns its own name even when that is empty, with no
// fallback to the enum name.
std::string Analytics::Event::Name() const {
    if (Type == EventType::Custom) return CustomName;
    return std::string(Engine::EnumName(Type));
}

std::string Analytics::Event::ToString() const {
    std::string text = "Event: " + Name() + " Parameters: ";
    for (const Param& param : Parameters) text += param.Name() + "=" + param.ValueText() + " ";
    return text + "\n";
}

// --- Analytics -------------------------------------------------------------------------------

Analytics::Analytics(Engine::Ref<ICpiTestKitEventSink> cpiTestKitWhenSendToNorvikEventServer)
    : cpiTestKit(std::move(cpiTestKitWhenSendToNorvikEventServer)) {}

void Analytics::Start(std::shared_ptr<IFirebaseWrapper> firebaseWrapper, Engine::Ref<AdjustWrapper> adjustWrapper) {
    firebase = std::move(firebaseWrapper);
    adjust = std::move(adjustWrapper);
    // Flushes what was queued before the wrappers were known, provided Firebase is no longer
    // initialising.
    TrySend();
}

void Analytics::AddEvent(EventType eventType, const std::string& customEventName, std::vector<Param> parameters) {
    // The custom name counts only for the `Custom` type; for the others it is ignored and the enum
    // supplies the name.
    if (eventType == EventType::Custom) eventQueue.emplace_back(customEventName, std::move(parameters));
    else eventQueue.emplace_back(eventType, std::move(parameters));
    TrySend();
}

void Analytics::AddEvent(EventType eventType, std::vector<Param> parameters) {
    AddEvent(eventType, std::string(), std::move(parameters));
}

void Analytics::AddEvent(const std::string& customEventName, std::vector<Param> parameters) {
    AddEvent(EventType::Custom, customEventName, std::move(parameters));
}

void Analytics::AddErrorEvent(const std::string& message) { AddEvent("nv_error", {Param("arg", message)}); }

void Analytics::AddRevenueEvent(const std::string& userPlacement, double revenue, const std::string& networkName,
                                const std::string& adUnitId, const std::string& maxPlacement) {
    AddEvent("nv_revenue", {Param("placement", userPlacement), Param("revenue", revenue)});
    // The two receivers get different placements: the queued event carries the caller's, the
    // attribution SDK the mediation's. Without an attribution wrapper this second report is
    // skipped, not kept for later.
    if (adjust) adjust->SendMaxRevenueEvent(revenue, networkName, adUnitId, maxPlacement);
}

void Analytics::AddPurchaseEvent(const std::string& id, double localizedPrice, const std::string& currencyCode,
                                 const std::string& transactionId) {
    AddEvent("nv_purchase", {Param("id", id), Param("price", localizedPrice), Param("currency", currencyCode),
                             Param("transaction_id", transactionId)});
    // Sent immediately, even if the queued event above still waits for Firebase.
    if (adjust) adjust->SendPurchaseEvent(localizedPrice, currencyCode, transactionId);
    Engine::Log::Info("PurchaseEvent: " + id + " " + NumberText(localizedPrice) + " " + currencyCode + " " +
                      transactionId);
}

void Analytics::AddPurchaseEvent(const StoreItem& item) {
    AddPurchaseEvent(item.id, item.localizedPrice, item.currencyCode, item.transactionId);
}

void Analytics::SetUserProperty(UserProperty properties) {
    userProperty = std::move(properties);
    TrySend();
}

void Analytics::TrySend() {
    if (sending) return;  // the outer call sends what was added meanwhile
    // Returning here leaves queue and user properties untouched, so a later call can try again.
    if (!adjust || !firebase || firebase->Initializing()) return;
    sending = true;
    // The destructor clears `sending` on every way out, including an exception from a sink. A flag
    // left set would make each later call return at the top and stop sending for good.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{sending};

    // Properties go before the queue, so that they reach Firebase ahead of the waiting events.
    // After one accepted set, later ones are stored but not sent.
    if (!userPropertySent && userProperty) {
        if (firebase->Ready()) {
            try {
                firebase->SendUserProperty(*userProperty);
                userPropertySent = true;
            } catch (const std::exception& e) {
                // A rejected set is dropped (not marked sent, so a corrected one may follow);
                // keeping it would reject it again every frame and hold the events back for good.
                userProperty.reset();
                Engine::Log::Exception(e);
            }
        } else {
            // Initialisation is over without Firebase being ready, so the set counts as done and
            // isn't tried again.
            userPropertySent = true;
        }
    }

    while (!eventQueue.empty()) {
        // The event leaves the queue before it is sent, so one whose sending throws is not
        // repeated. Events added during the send land at the back and are picked up by this same
        // loop.
        Event event = std::move(eventQueue.front());
        eventQueue.pop_front();
        // The test kit receives only the name, without parameters. With neither receiver the event
        // is discarded, which keeps the queue from growing without end.
        if (firebase->Ready()) firebase->SendEvent(event);
        else if (cpiTestKit) cpiTestKit->SendEvent(event.Name());
    }
}

}  // namespace Norvik::HyperCasual
