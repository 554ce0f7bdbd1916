/*
 * Checks that pulses are counted, logged and played on a device, that a stored setting silences
 * them, and that a count belongs to its runtime. A TestRuntime has to exist before Haptics is
 * used, since Current() and the static LightImpact() take no runtime as an argument.
 */
#include "engine/plugins/Haptics.h"
#include "engine/store/SettingsStore.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>

namespace {

using Engine::Haptics;

struct FakeDevice final : Engine::HapticDevice {
    explicit FakeDevice(int& pulses) : pulses_(pulses) {}
    void LightPulse() override { ++pulses_; }
    // Refers to the test's own int, because the device is handed over to Haptics and the test
    // keeps no pointer to it.
    int& pulses_;
};

TEST(Haptics, CountsAndLogsEveryPulseAndPlaysItOnTheDevice) {
    TestSupport::TestRuntime rt;
    Haptics& haptics = Haptics::Current();
    EXPECT_FALSE(haptics.HasDevice());
    Haptics::LightImpact();
    int played = 0;
    haptics.SetDevice(std::make_unique<FakeDevice>(played));
    Haptics::LightImpact();
    // Both impacts count, but only the second one found a device to play on.
    EXPECT_EQ(haptics.PulseCount(), 2);
    EXPECT_EQ(played, 1);
    const int second = rt.log->IndexOf("Haptics: light impact 2");
    ASSERT_GE(second, 0);
    EXPECT_EQ(rt.log->entries[static_cast<size_t>(second)].level, Engine::LogLevel::Debug);
    EXPECT_GE(rt.log->IndexOf("Haptics: light impact 1"), 0);
}

TEST(Haptics, TheSettingTurnsThemOffAndOnAgain) {
    TestSupport::TestRuntime rt;
    int played = 0;
    Haptics::Current().SetDevice(std::make_unique<FakeDevice>(played));
    rt->Store().SetInt(Haptics::kSettingKey, 0);
    Haptics::LightImpact();
    EXPECT_EQ(Haptics::Current().PulseCount(), 0);
    EXPECT_EQ(played, 0);
    EXPECT_TRUE(rt.log->Contains("Haptics: light impact skipped, haptics are off"));
    rt->Store().SetInt(Haptics::kSettingKey, 1);
    Haptics::LightImpact();
    EXPECT_EQ(Haptics::Current().PulseCount(), 1);
    EXPECT_EQ(played, 1);
}

TEST(Haptics, EveryRuntimeCountsItsOwn) {
    {
        // The inner scope ends this runtime before the second one is created.
        TestSupport::TestRuntime first;
        Haptics::LightImpact();
        EXPECT_EQ(Haptics::Current().PulseCount(), 1);
    }
    TestSupport::TestRuntime second;
    EXPECT_EQ(Haptics::Current().PulseCount(), 0);
}

} // namespace
