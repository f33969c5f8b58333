#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Norvik::Sdk {

/// The default display's real size, and its density as a scale over 160 dpi.
struct DisplayMetrics {
    int widthPixels = 0;
    int heightPixels = 0;
    float density = 0.0f;
};

/// The external storage volume in blocks, as StatFs reports it.
struct StorageStats {
    std::int64_t blockSize = 0;
    std::int64_t blockCount = 0;
    std::int64_t availableBlocks = 0;
};

/// Facts about the device and the installed application, as the phone's platform services give
/// them (package manager, Build, Locale, telephony, window manager, Runtime, StatFs, TimeZone)
/// and the advertising-id client. Any query may throw `PlatformException`.
class IDeviceInfo {
public:
    virtual ~IDeviceInfo() = default;
    /// The advertising id; none when the platform has no advertising-id info.
    virtual std::optional<std::string> AdvertisingId() = 0;
    virtual std::string PackageName() = 0;
    virtual std::string AppVersion() = 0;
    virtual std::string OsVersion() = 0;
    virtual std::string Manufacturer() = 0;
    virtual std::string Model() = 0;
    virtual std::string LocaleLanguage() = 0;
    virtual std::string LocaleCountry() = 0;
    virtual std::string NetworkOperatorName() = 0;
    virtual DisplayMetrics DefaultDisplayMetrics() = 0;
    virtual int AvailableProcessors() = 0;
    virtual StorageStats ExternalStorage() = 0;
    virtual std::string TimeZoneId() = 0;
};

/// The platform's device facts. On the desktop it is `DesktopDeviceInfo`; `SetFactory` puts
/// another in its place, and an empty factory restores the desktop one.
class DeviceInfo {
public:
    using Factory = std::function<std::shared_ptr<IDeviceInfo>()>;
    static std::shared_ptr<IDeviceInfo> Get();
    static void SetFactory(Factory factory);
};

/// Desktop stand-in: what the OS tells about this machine. No advertising id and no carrier; the
/// application identifier is the executable's name; the OS version is the kernel's name and
/// release; maker and model come from the firmware tables (empty where the machine has none);
/// the locale from LC_ALL, LC_MESSAGES or LANG; the display from SDL when video is up, else the
/// engine's screen size; storage from the file system of the home folder; the time zone from TZ,
/// /etc/timezone or the /etc/localtime link (UTC when none says).
class DesktopDeviceInfo final : public IDeviceInfo {
public:
    std::optional<std::string> AdvertisingId() override;
    std::string PackageName() override;
    std::string AppVersion() override;
    std::string OsVersion() override;
    std::string Manufacturer() override;
    std::string Model() override;
    std::string LocaleLanguage() override;
    std::string LocaleCountry() override;
    std::string NetworkOperatorName() override;
    DisplayMetrics DefaultDisplayMetrics() override;
    int AvailableProcessors() override;
    StorageStats ExternalStorage() override;
    std::string TimeZoneId() override;

    /// The folder whose file system stands for the external storage.
    static std::filesystem::path StorageFolder();
};

}  // namespace Norvik::Sdk
