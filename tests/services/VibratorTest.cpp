/*
 * Pins down when a vibration request reaches the device and what happens when it cannot. Most
 * tests build a rig whose vibrator reads a clock moved by hand and whose desktop device records
 * vibration lengths in milliseconds, so intervals are tested without waiting. The last two tests
 * go through the hub, whose own switch is asked before the vibrator.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ServicesTestSupport.h"
#include "services/Vibrator.h"
#include "services/sdk/VibrationDevice.h"

namespace ServicesTest {
namespace {

using Norvik::HyperCasual::Vibrator;
using Norvik::Sdk::DesktopVibrationDevice;

/// A clock the test moves by hand.
struct ManualClock {
    Vibrator::Clock::time_point now{};
    void Advance(double seconds) {
        now += std::chrono::duration_cast<Vibrator::Clock::duration>(std::chrono::duration<double>(seconds));
    }
};

struct VibratorRig {
    // The clock lambda holds this, so a copied or moved rig would still read the clock of the old
    // one.
    explicit VibratorRig(bool hasVibrator = true)
        : device(std::make_shared<DesktopVibrationDevice>(hasVibrator)), vibrator(device, [this] { return clock.now; }) {}
    // The declaration order matters: the vibrator is built from the device, so it has to come
    // after it.
    ManualClock clock;
    std::shared_ptr<DesktopVibrationDevice> device;
    Vibrator vibrator;
};

TEST(Vibrator, RequestsCloserThanTheMinimumIntervalAreDropped) {
    struct Case {
        double gap;
        std::vector<std::int64_t> fired;
    };
    // The limit is inclusive: a gap of 0.124 s drops the second request, while exactly 0.125 s
    // lets it through.
    for (Case c : {Case{0.1, {125}}, {0.124, {125}}, {0.125, {125, 125}}, {0.5, {125, 125}}}) {
        VibratorRig rig;
        rig.vibrator.VibrateStrong();
        rig.clock.Advance(c.gap);
        rig.vibrator.VibrateStrong();
        EXPECT_EQ(rig.device->vibrations, c.fired) << "gap " << c.gap;
    }
}

TEST(Vibrator, DroppedRequestsDoNotPushTheIntervalBack) {
    VibratorRig rig;
    rig.vibrator.VibrateWeak();
    rig.clock.Advance(0.1);
    rig.vibrator.VibrateWeak();  // dropped
    rig.clock.Advance(0.03);     // 0.13 s after the one that fired
    // Only 0.03 s have passed since the dropped request, so this one would be lost too if a drop
    // restarted the interval.
    rig.vibrator.VibrateWeak();
    EXPECT_EQ(rig.device->vibrations, (std::vector<std::int64_t>{16, 16}));
}

TEST(Vibrator, WeakStrongAndDefaultUseTheirDurations) {
    VibratorRig rig;
    // Differs from the 16 ms the previous test sees, which shows that the field is read when the
    // request is made.
    rig.vibrator.AndroidWeakDuration = 20;
    rig.vibrator.VibrateWeak();
    rig.clock.Advance(1.0);
    rig.vibrator.VibrateStrong();
    rig.clock.Advance(1.0);
    rig.vibrator.VibrateDefault();
    EXPECT_EQ(rig.device->vibrations,
              (std::vector<std::int64_t>{20, 125, DesktopVibrationDevice::defaultDurationMs}));
    EXPECT_EQ(rig.device->defaultVibrationCount, 1);
}

TEST(Vibrator, ADeviceWithoutAVibratorNeverVibrates) {
    VibratorRig rig(false);
    EXPECT_FALSE(rig.vibrator.Enabled());
    rig.vibrator.VibrateStrong();
    // Moves past the minimum interval, so the rate limit cannot be what keeps the second request
    // from the device.
    rig.clock.Advance(1.0);
    rig.vibrator.VibrateDefault();
    EXPECT_TRUE(rig.device->vibrations.empty());
    EXPECT_FALSE(Vibrator::Instance().Enabled()) << "the desktop has no vibrator unless configured";
}

TEST(Vibrator, PluginExceptionsAreLoggedAndReported) {
    struct FailingDevice final : Norvik::Sdk::IVibrationDevice {
        bool HasVibrator() override { return true; }
        void Vibrate(std::int64_t) override { throw std::runtime_error("vibrator service died"); }
        void VibrateDefault() override {}
    };
    LogCapture log;
    Vibrator vibrator(std::make_shared<FailingDevice>());
    std::vector<std::string> errors;
    vibrator.OnError = [&](const std::exception& e) { errors.push_back(e.what()); };
    EXPECT_NO_THROW(vibrator.VibrateStrong());
    EXPECT_EQ(errors, std::vector<std::string>{"vibrator service died"});
    EXPECT_EQ(log.Count(Engine::LogType::Exception, "vibrator service died"), 1);
}

TEST(Vibrator, TheHubsSwitchStandsInFront) {
    TempFolder folder;
    HubRun run(folder.Path());
    VibratorRig rig;
    run.hub->deviceVibrator = &rig.vibrator;
    run.Start();
    EXPECT_TRUE(run.hub->HasVibrator());
    run.hub->SetEnableVibration(false);
    run.hub->VibrateStrong();
    EXPECT_TRUE(rig.device->vibrations.empty());
    run.hub->SetEnableVibration(true);
    // The clock has not moved since the blocked request. This one fires only if the switch stopped
    // the earlier one before it could start the vibrator's interval.
    run.hub->VibrateStrong();
    EXPECT_EQ(rig.device->vibrations, std::vector<std::int64_t>{125});
}

TEST(Vibrator, TheHubUsesTheSharedVibratorByDefault) {
    TempFolder folder;
    HubRun run(folder.Path());
    run.Start();
    EXPECT_EQ(run.hub->deviceVibrator, &Vibrator::Instance());
    EXPECT_FALSE(run.hub->HasVibrator());
}

}  // namespace
}  // namespace ServicesTest
