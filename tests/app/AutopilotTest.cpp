#include "tests/support/Program.h"
#include "tests/support/TestRuntime.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

std::string Play(const TestSupport::TempDir& dir, std::vector<std::string> extra) {
    const auto log = dir.Path() / "log.txt";
    std::vector<std::string> args = {"play",       "--headless",
                                     "--data-dir", (dir.Path() / "data").string(),
                                     "--log-file", log.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const TestSupport::ProgramResult run = TestSupport::RunRunner(args);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return TestSupport::ReadFile(log);
}

TEST(Autopilot, PlaysHeadlessRunsThroughTheFirstLevel) {
    TestSupport::TempDir dir;
    const std::string log = Play(dir, {"--frames", "1500"});
    const size_t start = log.find("info\tLevel start\n");
    const size_t next = log.find("info\tNext level 2\n");
    ASSERT_NE(start, std::string::npos) << log;
    ASSERT_NE(next, std::string::npos) << log;
    EXPECT_LT(log.find("info\tFinish reached\n"), next);
    EXPECT_NE(log.find("info\tLevel start 2\n", next), std::string::npos);
    EXPECT_EQ(log.find("Dead zone reached"), std::string::npos) << log;
}

TEST(Autopilot, StaysOutWhenAskedTo) {
    TestSupport::TempDir dir;
    const std::string log = Play(dir, {"--frames", "300", "--no-autopilot"});
    EXPECT_NE(log.find("info\tLevel start 1\n"), std::string::npos);
    EXPECT_EQ(log.find("info\tLevel start\n"), std::string::npos) << log;
}

} // namespace
