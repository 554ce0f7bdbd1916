#include "engine/host/PlayerSettings.h"
#include "engine/store/SettingsStore.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>

namespace {

using Engine::PlayerSettings;

// The menu's choices survive the program: saved, read back by a new store from the file.
TEST(PlayerSettings, SavedChoicesReadBackFromTheFile) {
    TestSupport::TempDir dir;
    PlayerSettings chosen;
    chosen.volume = 0.35f;
    chosen.mute = true;
    chosen.haptics = false;
    chosen.frameCap = 120;
    chosen.vsync = false;
    chosen.fullscreen = true;
    {
        Engine::SettingsStore store(dir.Path() / "settings.json");
        EXPECT_EQ(PlayerSettings::Load(store), PlayerSettings{}) << "defaults without a file";
        chosen.Save(store);
        ASSERT_TRUE(store.FlushIfDirty());
    }
    Engine::SettingsStore reopened(dir.Path() / "settings.json");
    EXPECT_EQ(PlayerSettings::Load(reopened), chosen);
}

// A hand-edited file with values no menu can make falls back to the defaults, saying so.
TEST(PlayerSettings, ValuesOutOfRangeFallBackWithAWarning) {
    TestSupport::TestRuntime rt;
    Engine::SettingsStore& store = rt->Store();
    store.SetFloat("Volume", 3.0f);
    store.SetInt("Mute", 7);
    store.SetInt("FrameCap", 45);
    store.SetInt("VSync", 0);
    const PlayerSettings s = PlayerSettings::Load(store);
    EXPECT_EQ(s.volume, PlayerSettings{}.volume);
    EXPECT_FALSE(s.mute);
    EXPECT_EQ(s.frameCap, PlayerSettings::kGameRate);
    EXPECT_FALSE(s.vsync) << "a valid value is kept";
    int warnings = 0;
    for (const auto& e : rt.log->entries) {
        warnings += e.level == Engine::LogLevel::Warning ? 1 : 0;
    }
    EXPECT_EQ(warnings, 3);
}

// The player's cap wins over the game's target rate; "the game's rate" follows it.
TEST(PlayerSettings, FrameCapWinsOverTheGamesRate) {
    struct Case {
        int cap;
        int gameTarget;
        int expected;
    };
    const Case cases[] = {
        {PlayerSettings::kGameRate, 60, 60},
        {PlayerSettings::kGameRate, 0, 60},
        {PlayerSettings::kGameRate, 25, 25},
        {30, 60, 30},
        {120, 60, 120},
        {PlayerSettings::kUncapped, 60, 0},
    };
    for (const Case& c : cases) {
        PlayerSettings s;
        s.frameCap = c.cap;
        EXPECT_EQ(s.FramesPerSecond(c.gameTarget), c.expected) << c.cap << " / " << c.gameTarget;
    }
    PlayerSettings muted;
    muted.mute = true;
    EXPECT_EQ(muted.EffectiveVolume(), 0.0f);
}

} // namespace
