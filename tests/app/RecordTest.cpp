#include "tests/support/Program.h"
#include "tests/support/TestRuntime.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

class Record : public ::testing::Test {
protected:
    std::filesystem::path File(const std::string& name) const { return dir_.Path() / name; }
    std::string Text(const std::string& name) const { return TestSupport::ReadFile(File(name)); }

    // `runner play` with `args`; the output is kept for failure messages.
    int Play(std::vector<std::string> args, const std::string& environment = "") {
        args.insert(args.begin(), "play");
        const TestSupport::ProgramResult run = TestSupport::RunRunner(args, environment);
        output_ = run.output;
        return run.exitCode;
    }

    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TestSupport::TempDir dir_;
    std::string output_;
};

// The autopilot's run, recorded, and the recording replayed headless: the same saved scene
// byte for byte and the same log. Enough frames to finish a level and press on to the next.
TEST_F(Record, AHeadlessReplayOfTheAutopilotEndsInTheSameState) {
    const std::string frames = "2400";
    ASSERT_EQ(Play({"--headless", "--frames", frames, "--record", File("r.json").string(),
                    "--save-scene", File("a.json").string(), "--log-file", File("a.log").string()}),
              0)
        << output_;
    ASSERT_EQ(Play({"--headless", "--input", File("r.json").string(), "--frames", frames,
                    "--save-scene", File("b.json").string(), "--log-file", File("b.log").string()}),
              0)
        << output_;
    EXPECT_NE(Text("a.log").find("info\tNext level 2\n"), std::string::npos) << Text("a.log");
    EXPECT_EQ(Text("a.json"), Text("b.json"));
    EXPECT_EQ(Text("a.log"), Text("b.log"));
    // Headless frames need no lengths: the replay makes them the same.
    EXPECT_EQ(Text("r.json").find("frameSeconds"), std::string::npos);
}

// A scripted run recorded plays back the same: several fingers with gliding moves, a tap
// of a second finger, a restart button; and a mouse that moves with its button up.
TEST_F(Record, ARecordedScriptReplaysToTheSameScene) {
    std::ofstream(File("mouse.json")) << R"({"device": "mouse", "units": "fractions", "events": [
        {"frame": 5, "do": "move", "at": [0.2, 0.9]},
        {"frame": 20, "do": "press", "at": [0.5, 0.4]},
        {"frame": 30, "do": "move", "at": [0.3, 0.6], "over": 15},
        {"frame": 70, "do": "release"},
        {"frame": 75, "do": "move", "at": [0.9, 0.1]},
        {"frame": 90, "do": "press", "at": [0.5, 0.4]},
        {"frame": 100, "do": "move", "at": [0.7, 0.3], "over": 30}
    ]})";
    const auto input = TestSupport::BundledContent() / "input";
    for (const std::filesystem::path& script :
         {input / "stretch-up-second-finger.json", input / "dead-zone-restart.json",
          File("mouse.json")}) {
        SCOPED_TRACE(script.filename().string());
        ASSERT_EQ(Play({"--headless", "--frames", "400", "--input", script.string(), "--record",
                        File("r.json").string(), "--save-scene", File("a.json").string()}),
                  0)
            << output_;
        ASSERT_EQ(Play({"--headless", "--frames", "0", "--input", File("r.json").string(),
                        "--save-scene", File("b.json").string()}),
                  0)
            << output_;
        EXPECT_EQ(Text("a.json"), Text("b.json"));
    }
}

// With no input device at all (`--no-autopilot`) the game says so, and so does the replay.
TEST_F(Record, ARunWithNoInputDeviceReplaysAsOne) {
    ASSERT_EQ(Play({"--headless", "--frames", "30", "--no-autopilot", "--record",
                    File("r.json").string(), "--save-scene", File("a.json").string()}),
              0)
        << output_;
    ASSERT_EQ(Play({"--headless", "--frames", "0", "--input", File("r.json").string(),
                    "--save-scene", File("b.json").string()}),
              0)
        << output_;
    EXPECT_EQ(Text("a.json"), Text("b.json"));
}

// The recording's file: checked before the run, written whole or not at all, and never a
// temporary file left beside it.
TEST_F(Record, TheRecordingIsWrittenSafely) {
    std::filesystem::create_directory(File("folder"));
    struct Case {
        std::string path;
        const char* reason;
    };
    for (const Case& c : {Case{File("folder").string(), "it is a folder"},
                          Case{File("folder").string() + "/", "it is a folder"},
                          Case{File("missing/r.json").string(), "there is no folder"}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Play({"--headless", "--frames", "5", "--record", c.path, "--save-scene",
                        File("scene.json").string()}),
                  1);
        EXPECT_NE(output_.find("runner: cannot write the recording"), std::string::npos) << output_;
        EXPECT_NE(output_.find(c.reason), std::string::npos) << output_;
        EXPECT_FALSE(std::filesystem::exists(File("scene.json"))) << "the run went ahead";
    }
    std::filesystem::remove(File("folder"));

    EXPECT_EQ(Play({"--headless", "--frames", "5", "--record", File("same.json").string(),
                    "--save-scene", File("same.json").string()}),
              2);
    EXPECT_NE(output_.find("--record and --save-scene name the same file"), std::string::npos)
        << output_;

    // A run killed before its end leaves the file as it was; one that ends replaces it. (One
    // stopped by Ctrl-C or SIGTERM ends there as at its last frame: HeadlessRunTest.)
    std::ofstream(File("r.json")) << "old";
    const auto runner = TestSupport::ShellQuote(RUNNER_BINARY);
    const TestSupport::TempDir killedData; // a killed run cannot remove a folder of its own
    TestSupport::RunShell("timeout -s KILL 2 " + runner +
                          " play --headless --frames 0 --no-autopilot --record " +
                          TestSupport::ShellQuote(File("r.json").string()) + " --data-dir " +
                          TestSupport::ShellQuote(killedData.Path().string()));
    EXPECT_EQ(Text("r.json"), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"r.json"});
    ASSERT_EQ(Play({"--headless", "--frames", "5", "--record", File("r.json").string()}), 0)
        << output_;
    EXPECT_EQ(Text("r.json").find("old"), std::string::npos);
    EXPECT_NE(Text("r.json").find("\"quit\""), std::string::npos);
    EXPECT_EQ(Entries(), std::vector<std::string>{"r.json"});
}

// A window run on the virtual display, paced by real time, with a pause under a held
// button and a restart from the pause menu: its recording carries each frame's length and
// the restart, and replayed headless it ends in the same scene.
TEST_F(Record, AWindowRunReplaysHeadlessToTheSameScene) {
    if (!TestSupport::HasVirtualDisplay()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    std::ofstream(File("window.json")) << R"({"events": [
        {"frame": 10, "do": "mouse-down", "at": [244, 600]},
        {"frame": 14, "do": "mouse-move", "at": [230, 520]},
        {"frame": 20, "do": "mouse-move", "at": [260, 450]},
        {"frame": 30, "do": "key", "key": "escape"},
        {"frame": 40, "do": "key", "key": "escape"},
        {"frame": 50, "do": "mouse-down", "at": [250, 650]},
        {"frame": 55, "do": "mouse-move", "at": [200, 700]},
        {"frame": 70, "do": "mouse-up", "at": [200, 700]},
        {"frame": 75, "do": "mouse-down", "at": [240, 600]},
        {"frame": 80, "do": "mouse-move", "at": [280, 560]},
        {"frame": 85, "do": "mouse-up", "at": [280, 560]},
        {"frame": 90, "do": "key", "key": "escape"},
        {"frame": 92, "do": "mouse-move", "at": [244, 425]},
        {"frame": 94, "do": "mouse-down", "at": [244, 425]},
        {"frame": 95, "do": "mouse-up", "at": [244, 425]},
        {"frame": 110, "do": "mouse-down", "at": [244, 600]},
        {"frame": 115, "do": "mouse-move", "at": [200, 500]}
    ]})";
    // The menu's "Restart level" button is at (244, 425) in the window the virtual display
    // opens (489 x 870 points); the menu hears the script's mouse, not the display's
    // pointer, so the button is clicked where the script clicks.
    ASSERT_EQ(Play({"--window", "--frames", "140", "--window-script", File("window.json").string(),
                    "--data-dir", File("window-data").string(), "--record", File("r.json").string(),
                    "--save-scene", File("a.json").string(), "--verbose"},
                   TestSupport::VirtualDisplay()),
              0)
        << output_;
    const auto recording = nlohmann::json::parse(Text("r.json"));
    ASSERT_NE(output_.find("info\tRestart level\n"), std::string::npos) << output_;
    // Sixteen frames shown under the menu ran no game frame; the restart came before the
    // game frame that followed the menu.
    EXPECT_EQ(recording["frameSeconds"].size(), 124u);
    const auto restart = nlohmann::json::parse(R"({"frame": 80, "do": "restart"})");
    EXPECT_EQ(std::count(recording["events"].begin(), recording["events"].end(), restart), 1)
        << recording["events"];
    EXPECT_NE(Text("r.json").find("\"release\""), std::string::npos)
        << "the pause lifts the held button";
    ASSERT_EQ(Play({"--headless", "--frames", "0", "--input", File("r.json").string(),
                    "--save-scene", File("b.json").string()}),
              0)
        << output_;
    EXPECT_EQ(Text("a.json"), Text("b.json"));
    // Watched in a window, the replay keeps the recorded frame lengths too.
    ASSERT_EQ(Play({"--window", "--input", File("r.json").string(), "--data-dir",
                    File("replay-data").string(), "--save-scene", File("c.json").string()},
                   TestSupport::VirtualDisplay()),
              0)
        << output_;
    EXPECT_EQ(Text("a.json"), Text("c.json"));
    // A replay recorded again keeps the frame lengths it was given.
    ASSERT_EQ(Play({"--headless", "--frames", "0", "--input", File("r.json").string(), "--record",
                    File("r2.json").string()}),
              0)
        << output_;
    EXPECT_EQ(nlohmann::json::parse(Text("r2.json")), recording);
}

} // namespace
