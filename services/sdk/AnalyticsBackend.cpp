/*
 * Writes analytics events and user properties to a JSON-lines file on the desktop and answers the
 * dependency check a few frames later from a coroutine. Logging does not wait for that check. The
 * coroutine holds only a weak handle to the back end, so destroying the back end silently drops an
 * unanswered check.
 */
#include "services/sdk/AnalyticsBackend.h"

#include <algorithm>

#include "engine/core/Routine.h"

namespace Norvik::Sdk {

namespace {

// Arguments are taken by value because the routine outlives the call that starts it.
Engine::Routine CoAnswerCheck(std::weak_ptr<bool> backendAlive, int frames, DependencyStatus status,
                              std::function<void(DependencyStatus)> onDone) {
    for (int i = 0; i < frames; ++i) co_await Engine::NextFrame{};
    if (backendAlive.expired() || !onDone) co_return;
    onDone(status);
}

}  // namespace

DesktopAnalyticsBackend::DesktopAnalyticsBackend(const std::filesystem::path& folder, DependencyStatus status,
                                                 int framesUntilChecked)
    : file(folder / fileName), status(status), framesUntilChecked(std::max(1, framesUntilChecked)) {}

void DesktopAnalyticsBackend::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onDone) {
    Engine::StartRoutine(nullptr, CoAnswerCheck(alive, framesUntilChecked, status, std::move(onDone)));
}

void DesktopAnalyticsBackend::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    Engine::Json params = Engine::Json::object();
    for (const AnalyticsParameter& parameter : parameters)
        std::visit([&](const auto& value) { params[parameter.name] = value; }, parameter.value);
    file.Append({{"event", name}, {"params", std::move(params)}});
}

void DesktopAnalyticsBackend::SetUserProperty(const std::string& name, const std::string& value) {
    file.Append({{"user_property", name}, {"value", value}});
}

}  // namespace Norvik::Sdk
