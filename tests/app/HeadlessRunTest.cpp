#include "tests/support/Program.h"
#include "tests/support/TestRuntime.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

extern char** environ;

namespace {

using TestSupport::RunRunner;

const std::string NoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";

struct Summary {
    int played = -1;
    int beaten = -1;
    int failed = -1;
    int coins = -1;
    int frames = -1;
};

// The summary line, which must be the last line of the output; all -1 when it is not.
Summary SummaryOf(const std::string& output) {
    static const std::regex line(
        R"(runner: levels played (\d+), beaten (\d+), failed (\d+), coins (\d+), frames (\d+)\n$)");
    std::smatch m;
    if (!std::regex_search(output, m, line)) {
        return {};
    }
    return {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])};
}

int Gold(const std::filesystem::path& dataDir) {
    const auto settings = nlohmann::json::parse(TestSupport::ReadFile(dataDir / "settings.json"));
    return settings["ints"].value("Gold", 0);
}

int BundledLevels() {
    return static_cast<int>(nlohmann::json::parse(std::ifstream(TestSupport::BundledContent() /
                                                                "project.json"))["scenes"]
                                .size() -
                            1);
}

// Headless, the console keeps to warnings and errors and ends with one line that sums the
// run up; the log file (and --verbose) has the rest.
TEST(HeadlessRun, TheConsoleShowsOnlyTheSummaryOfAGoodRun) {
    TestSupport::TempDir dir;
    const auto data = dir.Path() / "data";
    const auto log = dir.Path() / "log.txt";
    const auto run = RunRunner({"play", "--headless", "--frames", "0", "--data-dir", data.string(),
                                "--log-file", log.string()},
                               NoDisplay);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Summary s = SummaryOf(run.output);
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
    EXPECT_EQ(s.played, BundledLevels()) << run.output;
    EXPECT_EQ(s.beaten, BundledLevels());
    EXPECT_EQ(s.failed, 0);
    // The balance starts at 0 in a fresh folder: it is what the run collected.
    EXPECT_GT(s.coins, 0);
    EXPECT_EQ(s.coins, Gold(data));
    EXPECT_GT(s.frames, 0);
    const std::string text = TestSupport::ReadFile(log);
    EXPECT_NE(text.find("info\tLevel completed\n"), std::string::npos) << text;

    const auto verbose = RunRunner({"play", "--headless", "--frames", "30", "--verbose",
                                    "--data-dir", (dir.Path() / "other").string()},
                                   NoDisplay);
    ASSERT_EQ(verbose.exitCode, 0) << verbose.output;
    EXPECT_NE(verbose.output.find("info\tLevel start 1\n"), std::string::npos) << verbose.output;
    EXPECT_EQ(SummaryOf(verbose.output).frames, 30) << verbose.output;
}

// A failure is raised once per qualifying contact (the body, then each thrown limb); the
// summary counts the level once.
TEST(HeadlessRun, TheSummaryCountsAFailedLevelOnce) {
    TestSupport::TempDir dir;
    const auto data = dir.Path() / "data";
    TestSupport::SaveLevelId(data, TestSupport::BundledLevelId("Level1"));
    const auto log = dir.Path() / "log.txt";
    const auto script = TestSupport::BundledContent() / "input" / "obstacle-fail.json";
    const auto run = RunRunner({"play", "--headless", "--frames", "0", "--input", script.string(),
                                "--data-dir", data.string(), "--log-file", log.string()},
                               NoDisplay);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Summary s = SummaryOf(run.output);
    EXPECT_EQ(s.played, 1) << run.output;
    EXPECT_EQ(s.beaten, 0);
    EXPECT_EQ(s.failed, 1);
    const std::string text = TestSupport::ReadFile(log);
    EXPECT_NE(text.find("info\tLevel failed\n"), std::string::npos) << text;
}

// Starts `argv` (a program and its arguments) with its standard output and error in
// `output` and TMPDIR at `tmp`; returns its process.
pid_t Start(std::vector<std::string> argv, const std::filesystem::path& tmp,
            const std::filesystem::path& output) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("TMPDIR=") && !entry.starts_with("DISPLAY=") &&
            !entry.starts_with("WAYLAND_DISPLAY=") && !entry.starts_with("ASAN_OPTIONS=")) {
            env.push_back(entry);
        }
    }
    env.push_back("TMPDIR=" + tmp.string());
    // The display's libraries keep memory until exit, which is theirs.
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> argvPointers;
    for (auto& a : argv) {
        argvPointers.push_back(a.data());
    }
    argvPointers.push_back(nullptr);
    std::vector<char*> envPointers;
    for (auto& e : env) {
        envPointers.push_back(e.data());
    }
    envPointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The test's own runner may ignore the signals (a background job); the program is to
    // meet them as from a terminal.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    if (posix_spawn(&pid, argvPointers[0], &actions, &attributes, argvPointers.data(),
                    envPointers.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// Waits up to a minute for `done`, checking every 50 ms.
bool WaitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

struct StopCase {
    const char* name;
    int signal;
    int exitCode;
    bool window;
};

class StopSignal : public testing::TestWithParam<StopCase> {};

// Ctrl-C or SIGTERM in the middle of a run, headless or in a window: the frame in progress
// ends, the run ends as at its last frame (its summary, its recording written, the coins
// it earned saved), a headless run's temporary data folder is removed, and the exit
// status says which signal stopped it.
TEST_P(StopSignal, EndsTheRunAsItsLastFrameWould) {
    const StopCase& c = GetParam();
    if (c.window && !TestSupport::HasVirtualDisplay()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    TestSupport::TempDir dir;
    const auto tmp = dir.Path() / "tmp";
    std::filesystem::create_directories(tmp);
    const auto log = dir.Path() / "log.txt";
    const auto record = dir.Path() / "record.json";
    const auto output = dir.Path() / "out.txt";
    const auto data = dir.Path() / "data";
    const auto pidFile = dir.Path() / "pid";
    std::vector<std::string> args{RUNNER_BINARY, "play",       "--frames", "0",
                                  "--log-file",  log.string(), "--record", record.string()};
    if (c.window) {
        // The window plays in the folder it is given; the autopilot plays it, so it earns.
        args.insert(args.end(), {"--window", "--autopilot", "--data-dir", data.string()});
        // The signal goes to the program, not to the display's script around it.
        args.insert(args.begin(),
                    {RUNNER_VIRTUAL_DISPLAY, "sh", "-c",
                     "echo $$ > " + TestSupport::ShellQuote(pidFile.string()) + "; exec \"$@\"",
                     "sh"});
    } else {
        args.push_back("--headless");
    }
    const pid_t pid = Start(args, tmp, output);
    ASSERT_GT(pid, 0);
    pid_t program = pid;
    // Stopped while it plays: once the first level has started, and in the window once
    // a coin has been saved, so there is something to keep.
    const bool playing = WaitFor([&] {
        if (TestSupport::ReadFile(log).find("info\tLevel start 1\n") == std::string::npos) {
            return false;
        }
        return !c.window ||
               TestSupport::ReadFile(data / "settings.json").find("\"Gold\"") != std::string::npos;
    });
    int goldBefore = 0;
    if (c.window) {
        std::ifstream(pidFile) >> program;
        goldBefore = Gold(data);
    } else {
        EXPECT_FALSE(std::filesystem::is_empty(tmp)) << "the run plays in a folder of its own";
    }
    kill(program, c.signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(playing) << TestSupport::ReadFile(output);
    ASSERT_TRUE(WIFEXITED(status))
        << "ended by the signal itself: " << TestSupport::ReadFile(output);
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << TestSupport::ReadFile(output);
    EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "a temporary folder is left behind";
    const std::string text = TestSupport::ReadFile(log);
    EXPECT_NE(text.find("info\tStopped by signal " + std::to_string(c.signal) + " after "),
              std::string::npos)
        << text;
    const Summary s = SummaryOf(TestSupport::ReadFile(output));
    EXPECT_GT(s.frames, 0) << TestSupport::ReadFile(output);
    if (c.window) {
        // The save keeps what was earned: a coin counts once it has flown to the counter,
        // so a fresh folder's balance is at most the coins collected, and none is lost.
        EXPECT_GT(goldBefore, 0);
        EXPECT_GE(Gold(data), goldBefore);
        EXPECT_LE(Gold(data), s.coins);
    }
    // The recording ends where the run was stopped: its quit comes after the last frame run.
    const auto script = nlohmann::json::parse(TestSupport::ReadFile(record), nullptr, false);
    ASSERT_FALSE(script.is_discarded());
    ASSERT_FALSE(script["events"].empty());
    EXPECT_EQ(script["events"].back()["do"], "quit");
    EXPECT_EQ(script["events"].back()["frame"], s.frames - 1);
}

INSTANTIATE_TEST_SUITE_P(Program, StopSignal,
                         testing::Values(StopCase{"HeadlessInterrupt", SIGINT, 130, false},
                                         StopCase{"HeadlessTerminate", SIGTERM, 143, false},
                                         StopCase{"WindowInterrupt", SIGINT, 130, true},
                                         StopCase{"WindowTerminate", SIGTERM, 143, true}),
                         [](const auto& param) { return std::string(param.param.name); });

// `runner check` stopped in the middle of a level: it ends between two frames, removes the
// level's data folder, prints no row for the level it did not play out, says where it
// stopped and exits with the signal's status.
TEST(StopSignal, ACheckStopsBetweenFramesAndLeavesNoFolder) {
    for (const auto& [signal, exitCode, name] :
         {std::tuple{SIGINT, 130, "SIGINT"}, std::tuple{SIGTERM, 143, "SIGTERM"}}) {
        TestSupport::TempDir dir;
        const auto tmp = dir.Path() / "tmp";
        std::filesystem::create_directories(tmp);
        const auto output = dir.Path() / "out.txt";
        const pid_t pid = Start({RUNNER_BINARY, "check"}, tmp, output);
        ASSERT_GT(pid, 0);
        // Level 1 is checked, level 2 is being played in its folder.
        const bool playing = WaitFor([&] {
            return TestSupport::ReadFile(output).find("\n1     ") != std::string::npos &&
                   !std::filesystem::is_empty(tmp);
        });
        kill(pid, signal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::string text = TestSupport::ReadFile(output);
        ASSERT_TRUE(playing) << text;
        ASSERT_TRUE(WIFEXITED(status)) << name << " ended it by itself: " << text;
        EXPECT_EQ(WEXITSTATUS(status), exitCode) << text;
        EXPECT_TRUE(std::filesystem::is_empty(tmp)) << name << ": a level's folder is left";
        const std::regex stopped("runner: stopped by " + std::string(name) +
                                 "; level (\\d+) and the levels after it were not checked\n$");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, stopped)) << text;
        // Every level before the one stopped has its row, and that one has none.
        const int level = std::stoi(m[1]);
        for (int i = 1; i <= level; ++i) {
            const bool row = text.find(fmt::format("\n{:<5} ", i)) != std::string::npos;
            EXPECT_EQ(row, i < level) << "level " << i << ": " << text;
        }
    }
}

} // namespace
