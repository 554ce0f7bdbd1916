/*
 * Runs the real program on the bundled levels and on small levels built here as JSON, and judges
 * the autopilot by what the run leaves behind. Play returns the log of a headless run, for tests
 * about the order of events; the "check" command prints a row for a level, for tests about pose
 * error and coins. FixtureContent writes the built levels into a copy of the content, and their
 * place in its scene list is the index that PoseErrorOf looks up.
 */
#include "tests/support/Program.h"
#include "tests/support/TestRuntime.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using nlohmann::json;

// Runs the program with its data and log inside `dir`, so a test with its own folder shares no
// saved level id with another.
std::string Play(const TestSupport::TempDir& dir, std::vector<std::string> extra) {
    const auto log = dir.Path() / "log.txt";
    std::vector<std::string> args = {"play",       "--headless",
                                     "--data-dir", (dir.Path() / "data").string(),
                                     "--log-file", log.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const TestSupport::ProgramResult run = TestSupport::RunRunner(args);
    // Not fatal, so the log is still read and returned after a failed run, and the caller's own
    // checks can report on it.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return TestSupport::ReadFile(log);
}

TEST(Autopilot, PlaysHeadlessRunsThroughTheFirstLevel) {
    TestSupport::TempDir dir;
    const std::string log = Play(dir, {"--frames", "1500"});
    // The newline in the pattern matters: without it, "Level start 1", logged when the scene comes
    // up, would match as well as the start of the run.
    const size_t start = log.find("info\tLevel start\n");
    const size_t next = log.find("info\tNext level 2\n");
    ASSERT_NE(start, std::string::npos) << log;
    ASSERT_NE(next, std::string::npos) << log;
    // A missing finish line fails too, since npos is the largest size_t and cannot be less than
    // `next`.
    EXPECT_LT(log.find("info\tFinish reached\n"), next);
    // Searched from `next` onward, so the second level has to come up after the id has moved on.
    EXPECT_NE(log.find("info\tLevel start 2\n", next), std::string::npos);
    EXPECT_EQ(log.find("Dead zone reached"), std::string::npos) << log;
}

TEST(Autopilot, StaysOutWhenAskedTo) {
    TestSupport::TempDir dir;
    const std::string log = Play(dir, {"--frames", "300", "--no-autopilot"});
    // The numbered line shows that the scene came up; the bare "Level start" would mean that
    // something began the run.
    EXPECT_NE(log.find("info\tLevel start 1\n"), std::string::npos);
    EXPECT_EQ(log.find("info\tLevel start\n"), std::string::npos) << log;
}

// A short straight level of the bundled pieces, 60 units long, with `track` on it.
json FixtureLevel(const json& track) {
    const auto box = [](const char* name, const char* layer, json position, json scale,
                        json components) {
        return json{{"name", name},
                    {"layer", layer},
                    {"transform", {{"position", position}, {"scale", scale}}},
                    {"components", components}};
    };
    // Two components, a trigger box and the behaviour, shared by the strips on both sides of the
    // ground.
    const json deadZone = {{{"type", "BoxCollider"}, {"_isTrigger", true}},
                           {{"type", "Running.DeadZone"}}};
    // The guide refers to other objects by name, so "Character" and "PoseGuide" must match the
    // names given in this level. Its trigger is 3 high with its centre raised by 1.5, which puts
    // the lower edge at y = 0.
    json guide = {{"name", "PoseGuide"},
                  {"layer", "Trigger"},
                  {"transform", {{"position", {0, 0, 4}}}},
                  {"components",
                   {{{"type", "BoxCollider"},
                     {"_isTrigger", true},
                     {"_size", {6, 3, 0.4}},
                     {"_center", {0, 1.5, 0}}},
                    {{"type", "Morphing.Guide.PoseColor"},
                     {"_playerScale", "Character"},
                     {"_renderer", "PoseGuide"}},
                    {{"type", "Morphing.Guide.Teleporter"}, {"_colorizer", "PoseGuide"}},
                    {{"type", "Renderer"}, {"_mesh", "cube"}}}}};
    // Taking the scaled boxes as unit cubes, the ground spans x -3 to 3 and z -3 to 67 with its
    // top at y = 0, and the dead zones begin right at its edges, x = 3 and x = -3. The path goes
    // on to z = 70, so the character is still being led forward when it meets the finish at z =
    // 60.
    return {{"objects",
             {{{"name", "LevelInfo"}, {"components", {{{"type", "Shared.LevelInfo"}}}}},
              {{"prefab", "prefabs/Character.json"},
               {"name", "Character"},
               {"overrides",
                {{{"path", ""},
                  {"type", "PathFollower"},
                  {"fields", {{"_points", {{0, 0, 0}, {0, 0, 70}}}}}}}}},
              {{"prefab", "prefabs/CameraRig.json"}, {"name", "Main Camera"}},
              box("Ground", "Ground", {0, -0.5, 32}, {6, 1, 70}, {{{"type", "BoxCollider"}}}),
              box("DeadZoneLeft", "Trigger", {-4.5, -0.25, 32}, {3, 1.5, 70}, deadZone),
              box("DeadZoneRight", "Trigger", {4.5, -0.25, 32}, {3, 1.5, 70}, deadZone),
              {{"name", "Finish"},
               {"layer", "Trigger"},
               {"transform", {{"position", {0, 0, 60}}}},
               {"components",
                {{{"type", "BoxCollider"},
                  {"_isTrigger", true},
                  {"_size", {6, 4, 1}},
                  {"_center", {0, 1, 0}}},
                 {{"type", "Running.Finish"}}}}},
              {{"name", "Track"}, {"children", track}},
              guide,
              {{"prefab", "prefabs/Interface.json"}, {"name", "Interface"}}}}};
}

json PosePointAt(float z, float horizontal, float vertical) {
    return {{"prefab", "prefabs/PosePoint.json"},
            {"name", "Point"},
            {"transform", {{"position", {0, 0, z}}}},
            {"overrides",
             {{{"path", ""},
               {"type", "Morphing.Guide.PosePoint"},
               {"fields", {{"_horizontal", horizontal}, {"_vertical", vertical}}}}}}};
}

// A copy of the bundled content whose build list is the bootstrap and `levels`.
std::filesystem::path FixtureContent(const TestSupport::TempDir& dir,
                                     const std::vector<json>& levels) {
    const auto content = dir.Path() / "content";
    std::filesystem::copy(TestSupport::BundledContent(), content,
                          std::filesystem::copy_options::recursive);
    // The temporary stream closes at the end of this statement, before the same file is opened
    // again for writing.
    json project = json::parse(std::ifstream(content / "project.json"));
    // Keeps the first scene, the bootstrap, and drops the rest, so the level at position 0 in
    // `levels` gets build index 1 and the file name Fixture1.json.
    project["scenes"] = {project["scenes"][0]};
    for (size_t i = 0; i < levels.size(); ++i) {
        const std::string file = "scenes/Fixture" + std::to_string(i + 1) + ".json";
        std::ofstream(content / file) << levels[i].dump(2);
        project["scenes"].push_back(file);
    }
    std::ofstream(content / "project.json") << project.dump(2);
    return content;
}

// The last column of the check's row for build index `index`: the mean pose error.
double PoseErrorOf(const std::string& output, int index) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // The space after the number keeps index 1 from matching a row that starts with 10.
        if (line.rfind(std::to_string(index) + " ", 0) == 0) {
            EXPECT_NE(line.find("beaten"), std::string::npos) << line;
            // Takes what follows the last space, so a row ending in " 0.031" gives 0.031. Trailing
            // spaces in a row would leave stod nothing to convert, and it would throw.
            return std::stod(line.substr(line.find_last_of(' ') + 1));
        }
    }
    ADD_FAILURE() << "no row " << index << " in\n" << output;
    // The recorded failure does not stop the test, so the result is large enough to miss the
    // caller's limit as well.
    return 1e9;
}

// A pose point asking a wide or a tall shape, leaning either way, gets both parts of the
// shape: the horizontal part comes with the sideways shift, so the character takes the
// line where the drag gives it, or, when coins hold it on a line of their own, lets the
// shape relax there first and then drags it back.
TEST(Autopilot, ShapesTheCharacterForBothPartsOfAPose) {
    // The coins start at z = 32, 1.8 to the side, and the pose point follows at z = 40 on the
    // middle line, so the character has 8 units to come back.
    const json coinsRight = {{"prefab", "prefabs/CoinLine.json"},
                             {"name", "Coins"},
                             {"transform", {{"position", {1.8, 0, 32}}}}};
    struct Case {
        const char* what;
        json track;
    };
    const std::vector<Case> cases = {
        {"wide, leaning right", json::array({PosePointAt(40, 0.5, -0.8)})},
        {"tall, leaning left", json::array({PosePointAt(40, -0.4, 0.8)})},
        {"wide and upright on a coin line off the middle",
         json::array({coinsRight, PosePointAt(40, 0, -0.8)})},
    };
    std::vector<json> levels;
    for (const Case& c : cases) {
        levels.push_back(FixtureLevel(c.track));
    }
    // The three levels go into one content folder, so a single check run covers them.
    TestSupport::TempDir dir;
    const auto content = FixtureContent(dir, levels);
    const auto run = TestSupport::RunRunner({"check", "--content", content.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        // The case at position i has build index i + 1, because the bootstrap holds index 0.
        EXPECT_LT(PoseErrorOf(run.output, static_cast<int>(i) + 1), 0.05) << run.output;
    }
    // Only the last case has coins on its track, so this count speaks for that level.
    EXPECT_NE(run.output.find("5/5"), std::string::npos) << "the coins are taken too";

    // The same level plays the same way again.
    const auto again = TestSupport::RunRunner({"check", "--content", content.string()});
    // Compares the whole text, so anything that varies from run to run, such as a measured time,
    // would fail here if the check printed it.
    EXPECT_EQ(again.output, run.output);
}

// Coins on the line of an obstacle further on are still taken, and the obstacle dodged
// after them.
TEST(Autopilot, TakesTheCoinsBeforeAnObstacleOnTheirLine) {
    // Coins and block share the line x = 0, at z = 20 and z = 36. As a scaled unit cube the block
    // covers x -1 to 1, leaving 2 units of ground on either side to pass it.
    const json track =
        json::array({{{"prefab", "prefabs/CoinLine.json"},
                      {"name", "Coins"},
                      {"transform", {{"position", {0, 0, 20}}}}},
                     {{"prefab", "prefabs/Obstacle.json"},
                      {"name", "Block"},
                      {"transform", {{"position", {0, 0.4, 36}}, {"scale", {2, 0.8, 1}}}}}});
    TestSupport::TempDir dir;
    const auto content = FixtureContent(dir, {FixtureLevel(track)});
    const auto run = TestSupport::RunRunner({"check", "--content", content.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("5/5"), std::string::npos) << run.output;
}

// A pad beside the middle is worth a hop: the autopilot steers onto it; obstacles on the
// way in front of it are still kept clear.
TEST(Autopilot, SteersOntoAPadThatLeavesRoomBesideIt) {
    // A collider 1.5 wide centred on x = -1.8 covers -2.55 to -1.05, so the middle line misses it
    // and a jump shows that the autopilot steered.
    json pad = {
        {"prefab", "prefabs/JumpPad.json"},
        {"name", "Pad"},
        {"transform", {{"position", {-1.8, 0, 30}}}},
        {"overrides",
         {{{"path", ""}, {"type", "BoxCollider"}, {"fields", {{"_size", {1.5, 2, 1.5}}}}}}}};
    TestSupport::TempDir dir;
    const auto content = FixtureContent(dir, {FixtureLevel(json::array({pad}))});
    // Uses "play" and not "check", because the jump is looked for in the log.
    const std::string log = Play(dir, {"--content", content.string(), "--frames", "500"});
    EXPECT_NE(log.find("info\tJump\n"), std::string::npos) << log;
    EXPECT_NE(log.find("info\tFinish reached\n"), std::string::npos) << log;
}

} // namespace
