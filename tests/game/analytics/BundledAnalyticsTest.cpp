#include "engine/input/SimulatedInput.h"
#include "game/Game.UI/RestartButton.h"
#include "game/Shared/LevelInfo.h"
#include "tests/game/analytics/AnalyticsFixture.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Shared::LevelInfo;
using Strings = std::vector<std::string>;

// The bundled game from its bootstrap scene: a run that starts level 1 (the first tutorial),
// fails it, restarts, completes it and starts level 2 sends exactly the table's events, in
// order.
TEST(BundledAnalyticsTest, ARunThatStartsFailsAndCompletesLevelsSendsTheTablesEvents) {
    TestSupport::TestRuntime rt(TestSupport::BundledContent());
    auto& finger = TestSupport::UseFinger(*rt);
    ASSERT_TRUE(rt->LoadSceneNow(0));
    rt->RunFrames(3);
    ASSERT_EQ(rt->ActiveSceneName(), "Tutorial1");
    const glm::vec2 start = glm::vec2(rt->ScreenSize()) * glm::vec2(0.5f, 0.4f);
    auto tapToStart = [&] {
        finger.Press(start);
        rt->RunFrame();
        finger.Release();
        rt->RunFrames(3);
    };

    tapToStart();
    // What a dead zone does when the character falls in.
    LevelInfo::DeadZoneReached(TestSupport::FindObject(*rt, "DeadZoneLeft"));
    rt->RunFrames(3);
    TestSupport::FindComponent<RestartButton>(*rt, "Interface/FailPanel/RestartButton")
        .ButtonPressed();
    rt->RunFrames(3);
    tapToStart();
    LevelInfo::FinishReached(); // what the finish does when the character arrives
    rt->RunFrames(3);
    TestSupport::FindComponent<LevelInfo>(*rt, "LevelInfo").NextLevel();
    rt->RunFrames(3);
    ASSERT_EQ(rt->ActiveSceneName(), "Tutorial2");
    tapToStart();
    rt->Quit();

    const auto data = rt.DataDir();
    EXPECT_EQ(AnalyticsTests::Rows(AnalyticsTests::AppEventsOutbox(data)),
              (Strings{"app_event fb_mobile_activate_app", "app_event lvl_start 1",
                       "app_event lvl_fail 1", "app_event lvl_start 1", "app_event lvl_end 1",
                       "app_event lvl_start 2"}));
    auto game = AnalyticsTests::Rows(AnalyticsTests::GameAnalyticsOutbox(data));
    ASSERT_FALSE(game.empty());
    EXPECT_EQ(game.back().rfind("design session_end ", 0), 0u) << game.back();
    game.pop_back();
    EXPECT_EQ(game,
              (Strings{"design session_start", "progression start level_1", "design level_start 1",
                       "progression fail level_1 progress_0", "design level_failed 1",
                       "progression start level_1", "design level_start 1",
                       "progression complete level_1 progress_100", "design level_end 1",
                       "progression start level_2", "design level_start 2"}));
}

} // namespace
