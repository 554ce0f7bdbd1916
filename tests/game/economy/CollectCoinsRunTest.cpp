#include "tests/support/Program.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(CollectCoinsRun, TheBalanceRisesByTheCoinsCollectedAndTheNextRunContinuesIt) {
    TestSupport::TempDir dir;
    const std::string first = PlayCollectCoins(dir, 1);
    ASSERT_NE(first.find("info\tFinish reached\n"), std::string::npos) << first;
    // Every collected coin gives one pulse; level 1 has 14 coins and the run takes them all.
    const int collected = Count(first, "debug\tHaptics: light impact ");
    EXPECT_EQ(collected, 14);
    EXPECT_EQ(StoredGold(dir), collected);

    const std::string second = PlayCollectCoins(dir, 2);
    EXPECT_EQ(Count(second, "debug\tHaptics: light impact "), 14);
    EXPECT_EQ(StoredGold(dir), 2 * collected);
}

} // namespace
