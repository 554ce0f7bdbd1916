#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/ContentError.h"
#include "engine/scene/Project.h"

#include "tests/support/TestRuntime.h"
#include <gtest/gtest.h>
#include <utility>

namespace {

// The program reads project.json once, checks it, then hands it over: the runtime plays
// that project, from that project's folder, whatever the config names.
TEST(RuntimeProjectTest, AHandedProjectIsTheOneThatPlays) {
    TestSupport::TempDir dir;
    dir.Write("content/project.json",
              R"({"scenes": ["scenes/Boot.json"], "screen": [320, 480], "fixedStep": 0.01})");
    dir.Write("content/scenes/Boot.json", R"({"objects": [{"name": "Booted"}]})");
    Engine::Project project = Engine::Project::Load(dir.Path() / "content");
    Engine::RuntimeConfig config;
    config.contentDir = dir.Path() / "elsewhere";
    Engine::Runtime runtime(config, std::move(project));
    EXPECT_EQ(runtime.Config().contentDir, dir.Path() / "content");
    EXPECT_EQ(runtime.GetProject().BuildList().size(), 1u);
    EXPECT_EQ(runtime.ScreenSize(), glm::ivec2(320, 480));
    EXPECT_FLOAT_EQ(Engine::Time::FixedStep(), 0.01f);
    ASSERT_TRUE(runtime.LoadSceneNow(0));
    EXPECT_NE(runtime.ActiveScene().Find("Booted"), nullptr);
}

// A project that does not load leaves no runtime behind: the next one starts as usual.
TEST(RuntimeProjectTest, AProjectThatFailsToLoadLeavesNoRuntime) {
    TestSupport::TempDir dir;
    dir.Write("project.json", R"({"scenes": []})");
    Engine::RuntimeConfig config;
    config.contentDir = dir.Path();
    EXPECT_THROW(Engine::Runtime{config}, Engine::ContentException);
    EXPECT_FALSE(Engine::Runtime::HasCurrent());
    const Engine::Runtime next;
    EXPECT_TRUE(Engine::Runtime::HasCurrent());
}

} // namespace
