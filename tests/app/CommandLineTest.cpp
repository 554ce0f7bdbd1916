/*
 * Runs the built program as a child process through `RunRunner` and checks its exit status and its
 * output. A table of wrong invocations drives one parameterized test: a row gives the arguments,
 * the expected status and a piece of the message, and the test fills in a temporary folder before
 * the run. The separate tests below it cover the version and help texts, the save a headless run
 * must not touch, the end of the autopilot's run and a display that does not answer. Tests that
 * play give the program folders inside a `TempDir` of their own, so no run depends on another's
 * save.
 */
#include "tests/support/Program.h"
#include "tests/support/TestRuntime.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using TestSupport::RunRunner;
using TestSupport::ShellQuote;

// The environment of a run that must not find a display: no X, no Wayland, no driver chosen.
const std::string NoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";

// Rows are filled by position, and the last two members have defaults, so a plain row stops after
// its message. A window row has to fill the environment's place too, although the test does not
// read it then.
struct BadInvocation {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string message; // part of the one line the program writes
    std::string environment = NoDisplay;
    bool window = false; // needs the virtual display
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const BadInvocation& c, std::ostream* os) {
    *os << c.name;
}

// `{dir}` in an argument stands for a fresh folder of the test.
std::vector<BadInvocation> BadInvocations() {
    // A message is searched for, not compared whole, so a row can stop before a part that varies,
    // as "the level scenes are 1 to" does before the count. Status 2 marks a command line refused
    // as it stands, status 1 a run that could not do its work. The frame numbers in the messages
    // count from 0: `--frames 10` runs frames 0 to 9, so a screenshot at frame 60 can never be
    // taken.
    return {
        {"NoCommand",
         {},
         2,
         "runner: no command given; the commands are 'play', 'check', 'components' and 'verify'"},
        {"UnknownCommand",
         {"foo"},
         2,
         "runner: unknown command 'foo'; the commands are 'play', 'check', 'components' and "
         "'verify'"},
        {"UnknownOption",
         {"play", "--bogus"},
         2,
         "runner: unknown option '--bogus' (see 'runner play --help')"},
        {"CheckUnknownOption",
         {"check", "--bogus", "--level", "1"},
         2,
         "runner: unknown option '--bogus' (see 'runner check --help')"},
        {"ExtraWords",
         {"play", "first", "second"},
         2,
         "runner: unexpected argument 'first'; the command takes options only"},
        {"MissingValue", {"play", "--record"}, 2, "runner: --record needs a value"},
        {"OptionTwice",
         {"check", "--level", "1", "--level", "2"},
         2,
         "runner: --level is given more than once (see 'runner check --help')"},
        {"LevelPastTheBuildList",
         {"check", "--level", "999"},
         2,
         "runner: --level 999: the level scenes are 1 to"},
        {"UnknownTopOption", {"--bogus"}, 2, "unknown option '--bogus'"},
        {"VersionWithMore", {"--version", "extra"}, 2, "--version takes nothing else"},
        {"ShortVersionWithMore", {"-V", "play"}, 2, "--version takes nothing else"},
        {"NegativeFrames",
         {"play", "--frames", "-1"},
         2,
         "runner: --frames: -1 is not in the range 0 to 2147483647"},
        {"HugeFrames", {"play", "--frames", "99999999999"}, 2, "not in the range 0 to 2147483647"},
        {"WordForFrames", {"play", "--frames", "ten"}, 2, "'ten' is not a whole number"},
        {"NegativeScreenshotFrame",
         {"play", "--screenshot-frame", "-5"},
         2,
         "--screenshot-frame: -5 is not in the range 0 to 2147483647"},
        {"EmptyScreen",
         {"play", "--screen", "0x100"},
         2,
         "--screen: '0x100' is not WIDTHxHEIGHT with each side from 1 to 16384"},
        {"HeadlessScreenshot",
         {"play", "--headless", "--screenshot", "{dir}/f.png"},
         2,
         "--screenshot needs a window"},
        {"HeadlessAndWindow",
         {"play", "--headless", "--window"},
         2,
         "--headless excludes --window"},
        {"ScreenshotAfterTheLastFrame",
         {"play", "--frames", "10", "--screenshot", "{dir}/f.png"},
         2,
         "--screenshot-frame 60 is never reached with --frames 10 (frames 0 to 9 run)"},
        {"MissingContentFolder", {"play", "--content", "{dir}/none"}, 2, "--content"},
        {"BadContent",
         {"play", "--headless", "--content", "{dir}/content"},
         1,
         "runner: bad content:"},
        {"ComponentsUnknownOption",
         {"components", "--bogus"},
         2,
         "unknown option '--bogus' (see 'runner components --help')"},
        {"ComponentsBadContent",
         {"components", "--content", "{dir}/content"},
         1,
         "runner: bad content:"},
        {"UnwritableScene",
         {"play", "--headless", "--frames", "5", "--save-scene", "{dir}/no/such/x.json"},
         1,
         "Cannot write the scene"},
        {"UnwritableLog",
         {"play", "--headless", "--log-file", "{dir}/no/such/log.txt"},
         1,
         "cannot write the log file"},
        {"WindowWithoutDisplay",
         {"play", "--window"},
         1,
         "runner: no usable display (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {"WindowOnTheDummyDriver",
         {"play", "--window"},
         1,
         "runner: no usable display (SDL's video driver is 'dummy'",
         "SDL_VIDEODRIVER=dummy"},
        {"ScreenshotWithoutDisplay",
         {"play", "--frames", "5", "--screenshot-frame", "1", "--screenshot", "{dir}/f.png"},
         1,
         "--screenshot needs a window"},
        {"WindowUnwritableScene",
         {"play", "--frames", "5", "--save-scene", "{dir}/no/such/x.json"},
         1,
         "Cannot write the scene",
         "",
         true},
        {"WindowUnwritableScreenshot",
         {"play", "--frames", "5", "--screenshot-frame", "2", "--screenshot",
          "{dir}/no/such/f.png"},
         1,
         "Cannot write the screenshot",
         "",
         true},
        {"WindowScriptScreenshotNeverReached",
         {"play", "--frames", "5", "--window-script", "{dir}/shot.json"},
         1,
         "the run ended after 5 frames, before the window script's frame 50",
         "",
         true},
        {"WindowQuitsBeforeTheScreenshot",
         {"play", "--input", "{dir}/quit.json", "--screenshot", "{dir}/f.png"},
         1,
         "No screenshot: the run ended after 4 frames, before frame 60",
         "",
         true},
    };
}

class ExitCodes : public testing::TestWithParam<BadInvocation> {};

// Each row gets the same set of files, whether it names them or not, which keeps the rows free of
// setup of their own.
TEST_P(ExitCodes, BadInvocationsSayWhatIsWrongOnOneLine) {
    const BadInvocation& c = GetParam();
    // The skip returns from the test body at once, so on a machine without the virtual display the
    // window rows start nothing and count as skipped, not failed.
    if (c.window && !TestSupport::HasVirtualDisplay()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    TestSupport::TempDir dir;
    // The array and the object are never closed, so this is no valid JSON; both "bad content" rows
    // point `--content` at this folder.
    dir.Write("content/project.json", "{ \"scenes\": [");
    // The quit comes in frame 3, so frames 0 to 3 run: the 4 frames that the
    // WindowQuitsBeforeTheScreenshot row expects in its message.
    dir.Write("quit.json", R"({"events": [{"frame": 3, "do": "quit"}]})");
    // Frame 50 lies beyond the 5 frames its row runs. The folder's path goes into the JSON text as
    // it is, so it must hold no quote or backslash.
    dir.Write("shot.json", R"({"events": [{"frame": 50, "do": "screenshot", "file": ")" +
                               (dir.Path() / "s.png").string() + R"("}]})");
    // The row itself is const and belongs to the suite's table, so the placeholders are filled in
    // a copy.
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
        // Replaces the first placeholder of an argument only, 5 being the length of `{dir}`;
        // "{dir}/f.png" becomes the folder's path followed by "/f.png". No row uses it twice in
        // one argument.
        if (const size_t at = arg.find("{dir}"); at != std::string::npos) {
            arg.replace(at, 5, dir.Path().string());
        }
    }
    // The data folder goes right after the command, not at the end: the MissingValue row ends in a
    // bare `--record`, and an argument appended there could be taken for the value it lacks. The
    // empty check comes first because the NoCommand row has no `args[0]`.
    if (!args.empty() && args[0] == "play") {
        args.insert(args.begin() + 1, {"--data-dir", (dir.Path() / "data").string()});
    }
    // The second argument is a prefix for the command, here either `env` with its options or what
    // starts the virtual display.
    const auto run = RunRunner(args, c.window ? TestSupport::VirtualDisplay() : c.environment);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    // The first newline must also be the last character, which allows exactly one finished line.
    // Empty output would slip through, as `npos` equals the wrapped `size() - 1`, but the message
    // check above has failed by then.
    if (c.exitCode == 2) {
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
    }
}

// The row's name ends the test's name, as in
// Program/ExitCodes.BadInvocationsSayWhatIsWrongOnOneLine/NoCommand. GoogleTest wants these names
// unique and made of letters and digits, so a new row needs such a name.
INSTANTIATE_TEST_SUITE_P(Program, ExitCodes, testing::ValuesIn(BadInvocations()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(CommandLine, VersionAndHelpSucceed) {
    for (const char* flag : {"--version", "-V"}) {
        const auto run = RunRunner({flag});
        EXPECT_EQ(run.exitCode, 0) << flag;
        // Compared whole, so a stray warning or a second line fails as well as a wrong version.
        EXPECT_EQ(run.output, std::string("runner ") + RUNNER_VERSION + "\n");
    }
    const auto help = RunRunner({"play", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("in a window until it is closed; headless 3600"), std::string::npos)
        << help.output;
    // Every command's help ends with its exit statuses; those that play say how a signal ends.
    for (const auto& [args, stopped] :
         {std::pair{std::vector<std::string>{"--help"}, true},
          std::pair{std::vector<std::string>{"play", "--help"}, true},
          std::pair{std::vector<std::string>{"check", "--help"}, true},
          std::pair{std::vector<std::string>{"components", "--help"}, false}}) {
        const auto run = RunRunner(args);
        EXPECT_EQ(run.exitCode, 0) << args[0];
        EXPECT_NE(run.output.find("Exit status: 0 "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(", 2 a wrong command line"), std::string::npos) << run.output;
        // Checked in both directions: a help text that should mention the signal statuses must,
        // and that of `components` must not.
        EXPECT_EQ(run.output.find("130 or 143") != std::string::npos, stopped) << run.output;
        // Paths are named as what they are.
        EXPECT_EQ(run.output.find("TEXT"), std::string::npos) << run.output;
    }
}

// The help names the save the window would use: the XDG data folder, or the home's when
// XDG_DATA_HOME is relative, as the XDG rules say.
TEST(CommandLine, TheWindowsSaveFollowsTheXdgRules) {
    // Only the help text is read here, so neither folder has to exist.
    const auto absolute = RunRunner({"play", "--help"}, "XDG_DATA_HOME=/xdg/data HOME=/home/p");
    EXPECT_NE(absolute.output.find("in a window /xdg/data/runner;"), std::string::npos)
        << absolute.output;
    const auto relative = RunRunner({"play", "--help"}, "XDG_DATA_HOME=data HOME=/home/p");
    EXPECT_NE(relative.output.find("in a window /home/p/.local/share/runner;"), std::string::npos)
        << relative.output;
}

// A headless run without --data-dir plays through both levels (which stores a level id)
// in a folder of its own, which is gone afterwards; the player's save is never touched.
TEST(CommandLine, AHeadlessRunLeavesThePlayersSaveAlone) {
    TestSupport::TempDir dir;
    // This is where the program would look for the player's save under the XDG_DATA_HOME set
    // below, so a run that used it would change this file.
    dir.Write("xdg/runner/settings.json", "{\"LevelId\": 1}\n");
    // Makes the folder that TMPDIR names and leaves one known entry in it, which is what the
    // listing at the end is compared with.
    dir.Write("tmp/.keep", "");
    const auto log = dir.Path() / "log.txt";
    // The save, the home and the temporary folder all point into the test's folder. The paths are
    // quoted because the prefix is read by a shell. The home folder is deliberately not created,
    // so its mere existence after the run would show a write.
    const std::string environment = NoDisplay +
                                    " XDG_DATA_HOME=" + ShellQuote((dir.Path() / "xdg").string()) +
                                    " HOME=" + ShellQuote((dir.Path() / "home").string()) +
                                    " TMPDIR=" + ShellQuote((dir.Path() / "tmp").string());
    // Neither `--headless` nor `--data-dir` is given: the missing display makes the run headless,
    // and the program has to choose the folder itself.
    const auto run = RunRunner({"play", "--frames", "0", "--log-file", log.string()}, environment);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Proves that the run got past a level and had a new level id to store; without that, an
    // unchanged save would mean nothing.
    EXPECT_NE(TestSupport::ReadFile(log).find("Next level 2"), std::string::npos);
    EXPECT_EQ(TestSupport::ReadFile(dir.Path() / "xdg/runner/settings.json"), "{\"LevelId\": 1}\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "home"));
    // Collecting the names, instead of counting them, lets a failure show which folder was left
    // behind.
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "tmp")) {
        left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, std::vector<std::filesystem::path>{".keep"});
}

// With --frames 0 the autopilot plays until the last level of the build list is done once.
TEST(CommandLine, TheAutopilotStopsAfterTheLastLevel) {
    TestSupport::TempDir dir;
    const auto log = dir.Path() / "log.txt";
    const auto run = RunRunner({"play", "--headless", "--frames", "0", "--log-file", log.string(),
                                "--data-dir", (dir.Path() / "data").string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string text = TestSupport::ReadFile(log);
    // Every scene of the bundled build list after the bootstrap is a level, tutorials too.
    const int levels =
        static_cast<int>(nlohmann::json::parse(std::ifstream(TestSupport::BundledContent() /
                                                             "project.json"))["scenes"]
                             .size() -
                         1);
    // The newline ends the number, so that level 1 does not match "Level start 10". Each search
    // starts at the hit before it, which checks the order too: the last level starts, is
    // completed, and then the autopilot reports its end.
    const size_t last = text.find("info\tLevel start " + std::to_string(levels) + "\n");
    ASSERT_NE(last, std::string::npos) << text;
    const size_t done = text.find("info\tLevel completed\n", last);
    ASSERT_NE(done, std::string::npos) << text;
    EXPECT_NE(text.find("The autopilot has completed the last level", done), std::string::npos);
    // With 3 scenes in the list `levels` is 2, and a "Level start 3" anywhere in the log would
    // mean the run went on past the end.
    EXPECT_EQ(text.find("Level start " + std::to_string(levels + 1)), std::string::npos) << text;
}

// A DISPLAY with nothing behind it: the program says so and plays headless, at once, and
// the console has the program's lines only: what a display library says of its own (the
// Wayland library's complaint when XDG_RUNTIME_DIR is unset) is part of the program's line.
TEST(CommandLine, AStaleDisplayRunsHeadlessWithAMessage) {
    TestSupport::TempDir dir;
    // The display libraries SDL tries keep memory until exit; that is theirs, not ours.
    const std::string base = "ASAN_OPTIONS=detect_leaks=0 timeout 30 env -u WAYLAND_DISPLAY -u "
                             "SDL_VIDEODRIVER -u XDG_RUNTIME_DIR -u DISPLAY ";
    // `base` clears both display variables and the driver, then the one assignment added after it
    // sets what the case is about: an X display without a server, or the Wayland driver without a
    // display named.
    for (const auto& [environment, said] :
         {std::pair{"DISPLAY=:4242", "no video driver starts on DISPLAY=:4242: "},
          std::pair{"SDL_VIDEODRIVER=wayland", "no video driver starts: "}}) {
        const auto start = std::chrono::steady_clock::now();
        const auto run =
            RunRunner({"play", "--frames", "120", "--data-dir", (dir.Path() / "data").string()},
                      base + environment);
        const auto seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // The start and the end of the message are checked apart, because the reason between them
        // holds the display library's own words.
        EXPECT_NE(run.output.find(std::string("runner: no usable display (") + said),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("): running headless\n"), std::string::npos) << run.output;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_TRUE(line.starts_with("runner: ")) << "not the program's: " << line;
        }
        // The limit lies below the 30 seconds of `timeout`: a run that hangs is killed and fails
        // on its exit status, one that is merely slow to give up fails here.
        EXPECT_LT(seconds.count(), 20.0);
    }
}

} // namespace
