/*
 * Checks the coin balance as a value loaded once from the store, capped at 9999 when added to,
 * written back on every addition and announced through a static event. Since that event is shared
 * by all tests, listeners are unsubscribed before they go out of scope. A last test loads a scene
 * to see a label follow the same event only while its view is enabled.
 */
#include "game/Game/Money.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Label.h"
#include "game/Game.UI/MoneyView.h"
#include "tests/support/TestRuntime.h"

#include <climits>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

using Game::Money;

// Hears the balance's event.
class Listener : public Engine::Object {
public:
    // Keeps every value in order, so tests can check how often the event was raised as well as
    // what it carried.
    void OnChanged(std::int32_t v) { heard.push_back(v); }
    std::vector<std::int32_t> heard;
};

class MoneyTest : public ::testing::Test {
protected:
    // The event is static and outlives the fixture. The destructor's body runs while the listener
    // member still exists, so no subscription to a dead object is left for the next test.
    MoneyTest() { Money::ValueChangedEvent.Subscribe<&Listener::OnChanged>(&listener); }
    ~MoneyTest() override { Money::ValueChangedEvent.Unsubscribe<&Listener::OnChanged>(&listener); }
    Engine::SettingsStore& Store() { return rt->Store(); }

    TestSupport::TestRuntime rt;
    Listener listener;
};

TEST_F(MoneyTest, AnAbsentKeyReadsAsZeroAndIsNotWrittenUntilTheFirstAddition) {
    EXPECT_EQ(Money::GetValue(), 0);
    EXPECT_EQ(Money::Value(), 0);
    rt->RunFrame();
    EXPECT_FALSE(Store().HasKey("Gold"));
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_EQ(Money::AddValue(1), 1);
    // The fallback of -1 tells a missing key from a stored value. The store has the coin at once,
    // while the settings file is checked only after another frame.
    EXPECT_EQ(Store().GetInt("Gold", -1), 1);
    rt->RunFrame();
    EXPECT_NE(TestSupport::ReadFile(rt.DataDir() / "settings.json").find("\"Gold\": 1"),
              std::string::npos);
}

TEST(Money, AdditionsAgainstTheCapAndBelowZero) {
    struct Case {
        const char* what;
        std::optional<int> stored;
        int add;
        int returned;
    };
    for (const Case& c : {
             // Sums are limited only from above: 9990 + 100 gives 9999, but 5 - 10 stays -5. The
             // two extreme integers check that the addition does not wrap round, which would turn
             // INT_MAX + 1 into a negative balance.
             Case{"no key", std::nullopt, 3, 3},
             Case{"one below the cap", 9998, 1, 9999},
             Case{"at the cap", 9999, 1, 9999},
             Case{"a sum past the cap returns the cap", 9990, 100, 9999},
             Case{"above the cap comes down", 12000, 1, 9999},
             Case{"a negative addition", 5, -3, 2},
             Case{"below zero is kept", 5, -10, -5},
             Case{"the largest integer saturates", INT_MAX, 1, 9999},
             Case{"the smallest integer saturates", INT_MIN, -1, INT_MIN},
         }) {
        SCOPED_TRACE(c.what);
        // A new runtime for each case lets the balance be read afresh. Otherwise the value loaded
        // by the case before would hide the one stored here.
        TestSupport::TestRuntime fresh;
        if (c.stored) {
            fresh->Store().SetInt("Gold", *c.stored);
        }
        Listener heard;
        Money::ValueChangedEvent.Subscribe<&Listener::OnChanged>(&heard);
        EXPECT_EQ(Money::AddValue(c.add), c.returned);
        EXPECT_EQ(Money::GetValue(), c.returned);
        EXPECT_EQ(fresh->Store().GetInt("Gold", 123456), c.returned);
        // One addition raises exactly one event, and it carries the capped result, not the raw
        // sum.
        EXPECT_EQ(heard.heard, std::vector<std::int32_t>{c.returned});
        Money::ValueChangedEvent.Unsubscribe<&Listener::OnChanged>(&heard);
    }
}

TEST_F(MoneyTest, EveryWriteRaisesTheEventAlsoAtTheCap) {
    Store().SetInt("Gold", 9998);
    Money::AddValue(1);
    Money::AddValue(1);
    Money::AddValue(0);
    // Neither the addition cut off at the cap nor the addition of 0 changes the balance, yet both
    // are announced.
    EXPECT_EQ(listener.heard, (std::vector<std::int32_t>{9999, 9999, 9999}));
}

TEST_F(MoneyTest, AValueAboveTheCapIsReturnedUnchangedAndTheStoreIsReadOnce) {
    Store().SetInt("Gold", 12000);
    EXPECT_EQ(Money::GetValue(), 12000);
    // Loaded: from now on the store is only written.
    Store().SetInt("Gold", 7);
    EXPECT_EQ(Money::Value(), 12000);
    // The sum starts from the loaded 12000: 11999 is cut to 9999, which then overwrites the 7.
    // Reading the store again would have given 6.
    EXPECT_EQ(Money::AddValue(-1), 9999);
    EXPECT_EQ(Store().GetInt("Gold"), 9999);
}

TEST(MoneyView, ShowsTheStoredBalanceAtOnceAndFollowsItWhileEnabled) {
    TestSupport::TempDir dir;
    dir.Write("project.json", R"({"scenes": ["scenes/S.json"]})");
    dir.Write("scenes/S.json", R"({"objects": [
        {"name": "Balance", "components": [{"type": "UI.Label", "_text": "?"},
                                           {"type": "Game.UI.MoneyView", "_valueText": "Balance"}]},
        {"name": "Hidden", "active": false,
         "components": [{"type": "UI.Label", "_text": "?"},
                        {"type": "Game.UI.MoneyView", "_valueText": "Hidden"}]}]})");
    TestSupport::TestRuntime rt{dir.Path()};
    // Stored before the scene loads, because the view fills its label as soon as it is enabled.
    rt->Store().SetInt("Gold", -40);
    ASSERT_TRUE(rt->LoadSceneNow(0));
    auto& shown = TestSupport::FindComponent<Engine::Label>(*rt, "Balance");
    auto& hidden = TestSupport::FindComponent<Engine::Label>(*rt, "Hidden");
    EXPECT_EQ(shown.Text(), "-40");
    EXPECT_EQ(hidden.Text(), "?");
    // Only the active view has subscribed, which is why the hidden label still shows its
    // placeholder.
    EXPECT_EQ(Money::ValueChangedEvent.Count(), 1);

    // -40 + 12040 is 12000, so the label shows the cap.
    Money::AddValue(12040);
    EXPECT_EQ(shown.Text(), "9999");
    auto& view = TestSupport::FindComponent<Game::UI::MoneyView>(*rt, "Balance");
    view.SetEnabled(false);
    EXPECT_EQ(Money::ValueChangedEvent.Count(), 0);
    // The balance drops to 999 with nobody subscribed, so the label keeps the old 9999 until its
    // view is enabled again.
    Money::AddValue(-9000);
    EXPECT_EQ(shown.Text(), "9999");
    // Shown again, each catches up at once.
    view.SetEnabled(true);
    // Activating the object enables its view for the first time, so this label goes straight from
    // the placeholder to 999.
    TestSupport::FindObject(*rt, "Hidden").SetActive(true);
    EXPECT_EQ(shown.Text(), "999");
    EXPECT_EQ(hidden.Text(), "999");
    EXPECT_EQ(Money::ValueChangedEvent.Count(), 2);
}

} // namespace
