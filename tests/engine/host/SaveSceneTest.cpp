#include "engine/host/SaveScene.h"
#include "tests/support/TestRuntime.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The saved scene replaces the old file whole instead of writing into it: another name for
// the old file keeps the old text, and a save that fails leaves what was there and no
// temporary file.
TEST(SaveActiveScene, ReplacesTheFileWholeAndAFailureLeavesWhatWasThere) {
    TestSupport::TempDir content;
    content.Write("project.json", R"({"scenes": ["scenes/A.json"]})");
    content.Write("scenes/A.json", R"({"objects": [{"name": "Box"}]})");
    TestSupport::TestRuntime rt(content.Path());
    ASSERT_TRUE(rt->LoadSceneNow(0));

    const TestSupport::TempDir out;
    out.Write("scene.json", "old");
    std::filesystem::create_hard_link(out.Path() / "scene.json", out.Path() / "link.json");
    ASSERT_TRUE(Engine::SaveActiveScene(*rt, out.Path() / "scene.json"));
    EXPECT_NE(TestSupport::ReadFile(out.Path() / "scene.json").find("\"Box\""), std::string::npos);
    EXPECT_EQ(TestSupport::ReadFile(out.Path() / "link.json"), "old");

    out.Write("folder/kept.json", "kept");
    EXPECT_FALSE(Engine::SaveActiveScene(*rt, out.Path() / "folder"));
    EXPECT_TRUE(rt.log->Contains("Cannot write the scene to " + (out.Path() / "folder").string() +
                                 ": it is a folder, not a file"));
    EXPECT_EQ(TestSupport::ReadFile(out.Path() / "folder" / "kept.json"), "kept");
    EXPECT_EQ(Entries(out.Path()), (std::vector<std::string>{"folder", "link.json", "scene.json"}));
}

} // namespace
