#include "engine/scene/Project.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>

namespace {

struct ProjectCase {
    const char* name;
    std::string text;
    const char* field;
    const char* reason;
};

Engine::ContentError ProjectError(const std::string& text) {
    TestSupport::TempDir dir;
    dir.Write("project.json", text);
    try {
        Engine::Project::Load(dir.Path());
    } catch (const Engine::ContentException& e) {
        return e.Error();
    }
    ADD_FAILURE() << "no error for: " << text;
    return {};
}

std::string ManyScenes(size_t count) {
    std::string text = R"({"scenes": [)";
    for (size_t i = 0; i < count; ++i) {
        text += (i ? ", " : "") + std::string("\"scenes/S") + std::to_string(i) + ".json\"";
    }
    return text + "]}";
}

TEST(ProjectTest, BadProjectFilesGiveOneClearError) {
    const ProjectCase cases[] = {
        {"two scenes of one name",
         R"({"scenes": ["scenes/Boot.json", "scenes/a/Level.json",
                        "scenes/b/Level.json"]})",
         "/scenes/2",
         "the scene name 'Level' is taken twice: by 'scenes/a/Level.json' (/scenes/1) and by "
         "'scenes/b/Level.json'"},
        {"a build list longer than any game needs", ManyScenes(1001), "/scenes",
         "the build list has 1001 scenes; at most 1000 are allowed"},
    };
    for (const ProjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Engine::ContentError e = ProjectError(c.text);
        EXPECT_EQ(e.file, "project.json");
        EXPECT_EQ(e.field, c.field);
        EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.reason;
        EXPECT_GT(e.line, 0);
    }
}

TEST(ProjectTest, DistinctNamesInSeveralFoldersAreFine) {
    TestSupport::TempDir dir;
    dir.Write("project.json", ManyScenes(1000));
    const Engine::Project project = Engine::Project::Load(dir.Path());
    EXPECT_EQ(project.BuildList().size(), 1000u);
    EXPECT_EQ(project.SceneIndex("S999"), 999);
}

} // namespace
