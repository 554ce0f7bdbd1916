#include "tests/support/Program.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Plays the bundled coin script once with the program, as a player would, in `data`.
std::string PlayCollectCoins(const TestSupport::TempDir& dir, int run) {
    const auto log = dir.Path() / ("log" + std::to_string(run) + ".txt");
    const TestSupport::ProgramResult result = TestSupport::RunRunner(
        {"play", "--headless", "--data-dir", (dir.Path() / "data").string(), "--log-file",
         log.string(), "--input",
         (TestSupport::BundledContent() / "input" / "collect-coins.json").string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return TestSupport::ReadFile(log);
}

int StoredGold(const TestSupport::TempDir& dir) {
    const auto j =
        nlohmann::json::parse(TestSupport::ReadFile(dir.Path() / "data" / "settings.json"));
    return j["ints"].value("Gold", -1);
}

// The app-events outbox's events from line `from` on, as "name value".
std::vector<std::string> AppEvents(const TestSupport::TempDir& dir, size_t from) {
    std::vector<std::string> out;
    std::istringstream lines(
        TestSupport::ReadFile(dir.Path() / "data" / "analytics" / "app-events.jsonl"));
    std::string line;
    for (size_t i = 0; std::getline(lines, line); ++i) {
        if (i >= from) {
            const auto j = nlohmann::json::parse(line);
            out.push_back(j["name"].get<std::string>() +
                          (j["value"].is_null() ? "" : " " + j["value"].dump()));
        }
    }
    return out;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(CollectCoinsRun, TheBalanceRisesByTheCoinsCollectedAndTheNextRunContinuesIt) {
    TestSupport::TempDir dir;
    const int levelOne = TestSupport::BundledLevelId("Level1");
    TestSupport::SaveLevelId(dir.Path() / "data", levelOne); // the script plays level 1
    const std::string first = PlayCollectCoins(dir, 1);
    ASSERT_NE(first.find("info\tFinish reached\n"), std::string::npos) << first;
    // Every collected coin gives one pulse; level 1 has 17 coins and the run, steering round the
    // block, takes them all.
    const std::string pulse = "debug\tHaptics: light impact ";
    const int collected = Count(first, pulse);
    EXPECT_EQ(collected, 17);
    EXPECT_EQ(StoredGold(dir), collected);
    // All of them between the level's start and its completion, which the app-events
    // service heard as level 1 started and completed, and nothing else.
    EXPECT_LT(first.find("info\tLevel start\n"), first.find(pulse));
    EXPECT_GT(first.find("info\tLevel completed\n"), first.rfind(pulse));
    const std::string id = std::to_string(levelOne) + ".0";
    const std::vector<std::string> played{"fb_mobile_activate_app", "lvl_start " + id,
                                          "lvl_end " + id};
    EXPECT_EQ(AppEvents(dir, 0), played);

    const std::string second = PlayCollectCoins(dir, 2);
    EXPECT_EQ(Count(second, pulse), 17);
    EXPECT_EQ(StoredGold(dir), 2 * collected);
    EXPECT_EQ(AppEvents(dir, played.size()), played);
}

} // namespace
