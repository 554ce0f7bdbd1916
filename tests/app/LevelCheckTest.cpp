#include "tests/support/Program.h"
#include "tests/support/TestRuntime.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

// The rows of the check, by the build index that starts each.
std::string RowOf(const std::string& output, int index) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(std::to_string(index) + " ", 0) == 0) {
            return line;
        }
    }
    return {};
}

// The scene file at `index` of the content folder's build list.
std::filesystem::path SceneAt(const std::filesystem::path& content, int index) {
    const nlohmann::json project = nlohmann::json::parse(std::ifstream(content / "project.json"));
    return content / project["scenes"][static_cast<size_t>(index)].get<std::string>();
}

// Every bundled level loads and the autopilot, reading the level ahead, beats it.
TEST(LevelCheck, TheAutopilotBeatsEveryBundledLevel) {
    const auto run = TestSupport::RunRunner({"check", "--all"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const nlohmann::json project = nlohmann::json::parse(
        std::ifstream(TestSupport::BundledContent() / "project.json"), nullptr, false);
    const int levels = static_cast<int>(project["scenes"].size()) - 1;
    ASSERT_GE(levels, 10);
    for (int i = 1; i <= levels; ++i) {
        SCOPED_TRACE(i);
        const std::string row = RowOf(run.output, i);
        ASSERT_FALSE(row.empty()) << run.output;
        EXPECT_NE(row.find("beaten"), std::string::npos) << row;
        // Every level is named in its title, not only numbered.
        EXPECT_NE(row.find("Level " + std::to_string(i) + ": "), std::string::npos) << row;
    }
    // Every pad, zone, gate and camera stop of the bundled levels is met on the way.
    EXPECT_EQ(run.output.find("never triggered"), std::string::npos) << run.output;
}

// A camera stop past the finish is never met: the level is still beaten, and the check
// names the stop under the level's row, with what it would have done.
TEST(LevelCheck, ARelayNoRunMeetsIsNamed) {
    TestSupport::TempDir dir;
    const auto content = dir.Path() / "content";
    std::filesystem::copy(TestSupport::BundledContent(), content,
                          std::filesystem::copy_options::recursive);
    const auto scene = SceneAt(content, 5);
    nlohmann::json level = nlohmann::json::parse(std::ifstream(scene));
    const double finish = [&] {
        for (const auto& o : level["objects"]) {
            if (o["name"] == "Finish") {
                return o["transform"]["position"][2].get<double>();
            }
        }
        return 0.0;
    }();
    ASSERT_GT(finish, 0);
    level["objects"].push_back({{"prefab", "prefabs/CameraStop.json"},
                                {"name", "LateStop"},
                                {"transform", {{"position", {0, 0, finish + 2}}}}});
    std::ofstream(scene) << level.dump(2);

    const auto run =
        TestSupport::RunRunner({"check", "--content", content.string(), "--level", "5"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(RowOf(run.output, 5).find("beaten"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\n      never triggered: LateStop (StopFollow)\n"),
              std::string::npos)
        << run.output;
}

// A copy of a level whose corridor is walled shut cannot be beaten: the check says by what
// and fails.
TEST(LevelCheck, AWalledShutLevelIsReportedFailed) {
    TestSupport::TempDir dir;
    const auto content = dir.Path() / "content";
    std::filesystem::copy(TestSupport::BundledContent(), content,
                          std::filesystem::copy_options::recursive);
    const auto scene = SceneAt(content, 3);
    nlohmann::json level = nlohmann::json::parse(std::ifstream(scene));
    level["objects"].push_back(
        {{"prefab", "prefabs/Obstacle.json"},
         {"name", "Shut"},
         {"transform", {{"position", {0, 0.4, 50}}, {"scale", {6, 0.8, 1}}}}});
    std::ofstream(scene) << level.dump(2);

    const auto run =
        TestSupport::RunRunner({"check", "--content", content.string(), "--level", "3"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::string row = RowOf(run.output, 3);
    EXPECT_NE(row.find("failed: obstacle Shut"), std::string::npos) << run.output;
    EXPECT_EQ(RowOf(run.output, 4), "") << "only the level asked for is played";
}

TEST(LevelCheck, ALevelThatDoesNotLoadFailsTheCheck) {
    TestSupport::TempDir dir;
    const auto content = dir.Path() / "content";
    std::filesystem::copy(TestSupport::BundledContent(), content,
                          std::filesystem::copy_options::recursive);
    std::ofstream(SceneAt(content, 4)) << R"({"objects": [{"name": 3}]})";
    const auto run =
        TestSupport::RunRunner({"check", "--content", content.string(), "--level", "4"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(RowOf(run.output, 4).find("does not load"), std::string::npos) << run.output;
}

} // namespace
