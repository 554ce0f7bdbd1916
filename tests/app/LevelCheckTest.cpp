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

// `runner check --level index` on a copy of the bundled content whose scene at `index` has
// `object` added at its root.
TestSupport::ProgramResult CheckWithAdded(int index, const nlohmann::json& object) {
    TestSupport::TempDir dir;
    const auto content = dir.Path() / "content";
    std::filesystem::copy(TestSupport::BundledContent(), content,
                          std::filesystem::copy_options::recursive);
    const auto scene = SceneAt(content, index);
    nlohmann::json level = nlohmann::json::parse(std::ifstream(scene));
    level["objects"].push_back(object);
    std::ofstream(scene) << level.dump(2);
    return TestSupport::RunRunner(
        {"check", "--content", content.string(), "--level", std::to_string(index)});
}

// A camera stop past the finish is never met: the level is still beaten, and the check
// names the stop under the level's row, with what it would have done.
TEST(LevelCheck, ARelayNoRunMeetsIsNamed) {
    const nlohmann::json level =
        nlohmann::json::parse(std::ifstream(SceneAt(TestSupport::BundledContent(), 5)));
    double finish = 0;
    for (const auto& o : level["objects"]) {
        if (o["name"] == "Finish") {
            finish = o["transform"]["position"][2].get<double>();
        }
    }
    ASSERT_GT(finish, 0);
    const auto run = CheckWithAdded(5, {{"prefab", "prefabs/CameraStop.json"},
                                        {"name", "LateStop"},
                                        {"transform", {{"position", {0, 0, finish + 2}}}}});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(RowOf(run.output, 5).find("beaten"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\n      never triggered: LateStop (StopFollow)\n"),
              std::string::npos)
        << run.output;
}

// A copy of a level whose corridor is walled shut cannot be beaten: the check says by what
// and fails.
TEST(LevelCheck, AWalledShutLevelIsReportedFailed) {
    const auto run =
        CheckWithAdded(3, {{"prefab", "prefabs/Obstacle.json"},
                           {"name", "Shut"},
                           {"transform", {{"position", {0, 0.4, 50}}, {"scale", {6, 0.8, 1}}}}});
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
