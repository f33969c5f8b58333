/*
 * Translates the game's analytics events and user properties into back-end calls. The constructor
 * starts an asynchronous dependency check, whose answer moves the shared state from initializing
 * to ready or, on failure, to neither. `SendEvent` and `SendUserProperty` test only for a missing
 * back end, so holding data back until `Ready` is up to the caller.
 */
#include "services/FirebaseWrapper.h"

#include <sstream>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Norvik::HyperCasual {

namespace {

// Built-in types map to fixed names and a custom event brings its own; an empty result makes
// `SendEvent` drop the event.
std::string FirebaseEventName(const Analytics::Event& event) {
    switch (event.Type) {
        case Analytics::EventType::AppOpen: return "app_open";
        case Analytics::EventType::LevelStart: return "level_start";
        case Analytics::EventType::LevelEnd: return "level_end";
        case Analytics::EventType::Custom: return event.CustomName;
    }
    return {};
}

std::string FirebaseParameterName(const Analytics::Param& param) {
    switch (param.Type) {
        case Analytics::ParamType::LevelName: return "level_name";
        case Analytics::ParamType::Index: return "index";
        case Analytics::ParamType::Custom: return param.CustomName;
    }
    return {};
}

/// Characters of UTF-8 text (code points), as the back end counts its limits.
std::size_t CharacterCount(const std::string& text) {
    // Continuation bytes have the form 10xxxxxx, so only the first byte of each character is
    // counted: "é" is the bytes C3 A9 and counts as 1.
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

FirebaseWrapper::FirebaseWrapper(bool isDummy, std::shared_ptr<Sdk::IAnalyticsBackend> backendSdk)
    : backend(std::move(backendSdk)) {
    // Both flags stay false here for good, so the wrapper reads as neither initializing nor ready.
    if (isDummy || !backend) return;
    // Set before the call, so that an answer given at once is not overwritten afterwards.
    state->initializing = true;
    // The callback must not keep the state alive or touch a destroyed wrapper; once the wrapper is
    // gone, `lock` yields null and the answer is dropped.
    std::weak_ptr<State> weak = state;
    backend->CheckAndFixDependenciesAsync([weak](Sdk::DependencyStatus status) {
        auto alive = weak.lock();
        if (!alive) return;
        std::string statusName(Engine::EnumName(status));
        std::ostringstream message;
        message << "FirebaseApp.CheckAndFixDependenciesAsync End: time=" << Engine::Time::realtimeSinceStartup()
                << " Status=" << statusName;
        Engine::Log::Info(message.str());
        alive->initializing = false;
        if (status == Sdk::DependencyStatus::Available) alive->ready = true;
        else Engine::Log::Error("Firebase Dependencies error: " + statusName);
    });
}

void FirebaseWrapper::SendEvent(const Analytics::Event& data) {
    std::string name = FirebaseEventName(data);
    if (name.empty() || !backend) return;
    if (data.Parameters.empty()) {
        Engine::Log::Info("FirebaseAnalytics.LogEvent: " + name);
        backend->LogEvent(name, {});
        return;
    }
    std::vector<Sdk::AnalyticsParameter> parameters;
    std::string listed;
    for (const Analytics::Param& param : data.Parameters) {
        Sdk::AnalyticsParameter converted{FirebaseParameterName(param), std::int64_t{0}};
        switch (param.ValueType) {
            case Analytics::ValueType::Int: converted.value = param.IntValue; break;
            case Analytics::ValueType::Float: converted.value = param.FloatValue; break;
            case Analytics::ValueType::String: converted.value = param.StringValue; break;
            // `continue` moves on to the next parameter, so a boolean is left out of the log line
            // as well as the call.
            case Analytics::ValueType::Boolean: continue;  // the back end has no boolean parameters
        }
        listed += " " + converted.name + "=" + param.ValueText();
        parameters.push_back(std::move(converted));
    }
    Engine::Log::Info("FirebaseAnalytics.LogEvent: " + name + listed);
    backend->LogEvent(name, parameters);
}

void FirebaseWrapper::SendUserProperty(const Analytics::UserProperty& data) {
    // Pairs go out one at a time: when one is too long and throws, those before it have already
    // been sent. The lengths are checked even without a back end.
    for (const auto& [key, value] : data.Pairs) {
        if (CharacterCount(key) > maxUserPropertyKeyLength)
            throw std::invalid_argument("FirebaseAnalytics.SetUserProperty: key too long, key=" + key + " value=" + value);
        if (CharacterCount(value) > maxUserPropertyValueLength)
            throw std::invalid_argument("FirebaseAnalytics.SetUserProperty: value too long, key=" + key +
                                        " value=" + value);
        if (backend) backend->SetUserProperty(key, value);
    }
}

}  // namespace Norvik::HyperCasual
