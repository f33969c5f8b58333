#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Enum.h"
#include "services/sdk/JsonLinesFile.h"

namespace Norvik::Sdk {

/// Outcome of the analytics back end's dependency check, named as the Firebase SDK names it.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdaterequired,
    UnavailableOther,
};

/// One event parameter as the back end takes it.
struct AnalyticsParameter {
    std::string name;
    std::variant<std::int64_t, double, std::string> value;
};

/// The analytics back end (Firebase Analytics on the phone).
class IAnalyticsBackend {
public:
    virtual ~IAnalyticsBackend() = default;
    /// Checks (and where it can, fixes) what the SDK needs; `onDone` runs on the main thread on
    /// a later frame.
    virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onDone) = 0;
    virtual void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) = 0;
    virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;
};

/// Desktop stand-in: the dependency check answers `status` a number of frames later, and every
/// event and user property is appended as one JSON line to `analytics.jsonl` in its folder:
///   {"time": ..., "event": "level_end", "params": {"level_time": 12.5, ...}}
///   {"time": ..., "user_property": "test_group_0", "value": "LevelTable_13_a"}
class DesktopAnalyticsBackend final : public IAnalyticsBackend {
public:
    static constexpr const char* fileName = "analytics.jsonl";

    /// `folder` is usually the data folder; `framesUntilChecked` ≥ 1.
    explicit DesktopAnalyticsBackend(const std::filesystem::path& folder,
                                     DependencyStatus status = DependencyStatus::Available, int framesUntilChecked = 1);

    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onDone) override;
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override;
    void SetUserProperty(const std::string& name, const std::string& value) override;

    const std::filesystem::path& FilePath() const { return file.Path(); }

private:
    JsonLinesFile file;
    DependencyStatus status;
    int framesUntilChecked;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);  ///< pending checks end with this object
};

}  // namespace Norvik::Sdk

ENGINE_ENUM(Norvik::Sdk::DependencyStatus,
            {Norvik::Sdk::DependencyStatus::Available, "Available"},
            {Norvik::Sdk::DependencyStatus::UnavailableDisabled, "UnavailableDisabled"},
            {Norvik::Sdk::DependencyStatus::UnavailableInvalid, "UnavailableInvalid"},
            {Norvik::Sdk::DependencyStatus::UnavailableMissing, "UnavailableMissing"},
            {Norvik::Sdk::DependencyStatus::UnavailablePermission, "UnavailablePermission"},
            {Norvik::Sdk::DependencyStatus::UnavailableUpdating, "UnavailableUpdating"},
            {Norvik::Sdk::DependencyStatus::UnavailableUpdaterequired, "UnavailableUpdaterequired"},
            {Norvik::Sdk::DependencyStatus::UnavailableOther, "UnavailableOther"});
