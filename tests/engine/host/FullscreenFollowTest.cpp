#include "engine/host/FullscreenFollow.h"

#include <deque>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using Engine::FullscreenFollow;

// One thing that happens, at a time in seconds: the game asks, or the window system reports.
struct Step {
    enum class Who { Game, WindowSystem } who;
    bool fullscreen;
    double at;
    std::optional<bool> follows; // what Reported gives; nothing for the game's requests
};
constexpr auto kGame = Step::Who::Game;
constexpr auto kReport = Step::Who::WindowSystem;

TEST(FullscreenFollow, FollowsOnlyWhatTheWindowManagerDidByItself) {
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"the answer to the game's request",
         {{kGame, true, 0, {}}, {kReport, true, 0.01, std::nullopt}}},
        {"the window manager leaves and enters by itself",
         {{kGame, true, 0, {}},
          {kReport, true, 0.01, std::nullopt},
          {kReport, false, 5, false},
          {kGame, false, 5, {}},
          {kReport, true, 9, true},
          {kGame, true, 9, {}}}},
        // Its other states (focus, maximised) change the same property.
        {"reports that change nothing",
         {{kReport, false, 1, std::nullopt},
          {kGame, true, 2, {}},
          {kReport, false, 2.01, std::nullopt},
          {kReport, true, 2.02, std::nullopt},
          {kReport, true, 2.03, std::nullopt}}},
        {"on and off again before the first answer",
         {{kGame, true, 0, {}},
          {kGame, false, 0.001, {}},
          {kReport, true, 0.01, std::nullopt},
          {kReport, false, 0.02, std::nullopt}}},
        // A window manager that refuses the request: its own change later still counts.
        {"a request never answered stops counting",
         {{kGame, true, 0, {}},
          {kGame, false, 1, {}},
          {kReport, true, FullscreenFollow::kAnswerSeconds, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FullscreenFollow follow;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            if (s.who == kGame) {
                follow.Requested(s.fullscreen, s.at);
            } else {
                EXPECT_EQ(follow.Reported(s.fullscreen, s.at), s.follows);
            }
        }
    }
}

// The setting following a report applies the display settings again, which asks the
// window manager once more: a player who ticks and unticks faster than the window manager
// answers must not start the two asking each other back and forth.
TEST(FullscreenFollow, TwoQuickRequestsDoNotStartAnExchange) {
    FullscreenFollow follow;
    std::deque<bool> asked; // the window manager answers in order, one at a time
    bool setting = false;
    auto ask = [&](bool on, double now) {
        setting = on;
        follow.Requested(on, now);
        asked.push_back(on);
    };
    ask(true, 0);
    ask(false, 0.001);
    int followed = 0;
    double now = 0.01;
    for (int answers = 0; !asked.empty() && answers < 20; ++answers, now += 0.01) {
        const bool shown = asked.front();
        asked.pop_front();
        if (const auto changed = follow.Reported(shown, now)) {
            ++followed;
            ask(*changed, now);
        }
    }
    EXPECT_EQ(followed, 0);
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(setting);
}

} // namespace
