#include "engine/core/Scene.h"
#include "engine/render/ParticleSystem.h"
#include "engine/runtime/Runtime.h"
#include "engine/store/SettingsStore.h"
#include "game/Game/Coin.h"
#include "game/Game/CoinStreak.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(CoinStreak, AQuickRunClimbsAndAPauseStartsAgain) {
    struct Take {
        float time;
        int step;
    };
    Game::CoinStreak streak(0.5f, 4);
    const Take takes[] = {
        {1.0f, 0},  {1.25f, 1}, {1.5f, 2}, {1.75f, 3}, {2.0f, 3}, // held at the top step
        {2.75f, 0},                                               // a pause of 0.75 s
        {3.0f, 1},  {3.5f, 0},                                    // exactly the window: a pause
    };
    for (const Take& t : takes) {
        EXPECT_EQ(streak.Take(t.time), t.step) << "at " << t.time;
    }
    streak.Reset(); // a new run: the first coin is the lowest, however soon it comes
    EXPECT_EQ(streak.Take(3.75f), 0);
}

// Level 1 run straight: the first coin taken sparkles where it stood.
TEST(CoinMoments, ATakenCoinSparklesWhereItStood) {
    TestSupport::TestRuntime rt(TestSupport::BundledContent());
    Engine::SimulatedInput& finger = TestSupport::UseFinger(*rt);
    rt->Store().SetInt("LevelId", TestSupport::BundledLevelId("Level1"));
    ASSERT_TRUE(rt->LoadSceneNow(0));
    rt->RunFrames(3);
    ASSERT_EQ(rt->ActiveSceneName(), "Level1");
    const auto& sparkle =
        TestSupport::FindComponent<Engine::ParticleSystem>(*rt, "Character/Sparkle");
    finger.Press(glm::vec2(rt->ScreenSize()) * glm::vec2(0.5f, 0.4f));
    for (int frame = 0; frame < 300 && sparkle.Particles().empty(); ++frame) {
        rt->RunFrame();
    }
    ASSERT_FALSE(sparkle.Particles().empty()) << "no coin taken";
    // The coin that went is the nearest hidden one.
    float nearest = std::numeric_limits<float>::max();
    for (const auto& o : rt->ActiveScene().Objects()) {
        if (o->GetComponent<Game::Coin>() != nullptr && !o->ActiveSelf()) {
            nearest = std::min(nearest, glm::distance(o->GetTransform().Position(),
                                                      sparkle.Particles().front().position));
        }
    }
    EXPECT_LT(nearest, 0.3f);
    EXPECT_EQ(sparkle.Particles().size(), 14u); // the bundled burst
}

} // namespace
