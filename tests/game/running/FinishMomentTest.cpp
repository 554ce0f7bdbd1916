/*
 * Plays a bundled level from scripted input, frame by frame, and checks its finish through the
 * log, the confetti particles, the coin tally and its label. The stored level and coins and the
 * input device are set before the scene loads. One loop then runs up to the finish, and a second
 * watches the count climb.
 */
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/ParticleSystem.h"
#include "engine/runtime/Runtime.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Label.h"
#include "game/Game.UI/CoinTally.h"
#include "game/Game/Money.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Level 1 played to its finish by the bundled script: confetti flies from the arch and the
// panel counts up the coins taken in this run.
TEST(FinishMoment, ConfettiFliesAndThePanelCountsUpTheCoinsOfTheRun) {
    TestSupport::TestRuntime rt(TestSupport::BundledContent());
    rt->Store().SetInt("LevelId", TestSupport::BundledLevelId("Level1"));
    rt->Store().SetInt("Gold", 40); // coins of earlier runs are not this run's
    Engine::InputSystem::Current()->SetDevice(
        std::make_unique<Engine::ScriptedInput>(Engine::InputScript::Load(
            TestSupport::BundledContent() / "input" / "finish-and-next.json")));
    ASSERT_TRUE(rt->LoadSceneNow(0));
    rt->RunFrames(3);
    ASSERT_EQ(rt->ActiveSceneName(), "Level1");
    const auto& left =
        TestSupport::FindComponent<Engine::ParticleSystem>(*rt, "Finish/FinishArch/ConfettiLeft");
    const auto& tally =
        TestSupport::FindComponent<Game::UI::CoinTally>(*rt, "Interface/FinishPanel");
    const auto& label =
        TestSupport::FindComponent<Engine::Label>(*rt, "Interface/FinishPanel/Coins");
    // The log is tested before each frame, so the frame that reaches the finish is the last one
    // run and its confetti is not held against it. The 1200 only caps a run that never finishes,
    // which then fails at the assert below.
    for (int frame = 0; frame < 1200 && !rt.log->Contains("Finish reached"); ++frame) {
        EXPECT_TRUE(left.Particles().empty()) << "confetti before the finish";
        rt->RunFrame();
    }
    ASSERT_TRUE(rt.log->Contains("Finish reached"));
    EXPECT_EQ(left.Particles().size(), 90u);
    const int coins = tally.Count();
    // More than a few coins are needed for the count to have values between none and all.
    ASSERT_GT(coins, 5);
    EXPECT_EQ(label.Text(), "Coins  +0");

    bool between = false;
    int last = 0;
    for (int frame = 0; frame < 100; ++frame) {
        rt->RunFrame();
        EXPECT_GE(tally.Shown(), last) << "the count went back";
        last = tally.Shown();
        // With 6 coins, a shown 1 to 5 sets this; a leap from 0 to 6 never does.
        between = between || (last > 0 && last < coins);
    }
    EXPECT_TRUE(between) << "it jumped to the total";
    EXPECT_EQ(label.Text(), "Coins  +" + std::to_string(coins));
    // Each coin taken reached the balance too.
    EXPECT_EQ(Game::Money::GetValue(), 40 + coins);
}

} // namespace
