/*
 * Checks that Engine::Project loads a project.json into a build list, and that bad content is
 * refused with a ContentException naming the file, the field and the reason. The tests write small
 * content folders into a TempDir, load them, and compare either the loaded values or the error.
 * The first tests work on the text of the file; the later ones plant symbolic links and check that
 * a path is judged by the place it really leads to. Each test builds its own folders, so no state
 * passes from one to the next.
 */
#include "engine/scene/Project.h"
#include "engine/physics/PhysicsSettings.h"

#include "tests/support/TestRuntime.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// One row of the table of broken projects. The field must match the error's field exactly, while
// the reason need only occur somewhere in the message. The text is a std::string because one row
// builds its text at run time.
struct ProjectCase {
    const char* name;
    std::string text;
    const char* field;
    const char* reason;
};

// Returns the error that loading this text gives, or a default error when Load accepts it. The
// caller tells the two apart by the empty reason.
Engine::ContentError ProjectError(const std::string& text) {
    TestSupport::TempDir dir;
    dir.Write("project.json", text);
    try {
        Engine::Project::Load(dir.Path());
    } catch (const Engine::ContentException& e) {
        return e.Error();
    }
    return {};
}

// Builds a project whose scene names all differ, so that only the length of the list can be at
// fault. ManyScenes(2) gives {"scenes": ["scenes/S0.json", "scenes/S1.json"]}.
std::string ManyScenes(size_t count) {
    std::string text = R"({"scenes": [)";
    for (size_t i = 0; i < count; ++i) {
        // The std::string in the middle is needed: the separator and the text after it are both
        // plain character pointers otherwise, and those cannot be added.
        text += (i ? ", " : "") + std::string("\"scenes/S") + std::to_string(i) + ".json\"";
    }
    return text + "]}";
}

TEST(ProjectTest, BadProjectFilesGiveOneClearError) {
    // Positions in a field count from 0: of three scenes where the last two share a name, the
    // later one is reported, as /scenes/2. The item number in the gravity row counts the same way,
    // and -1e39 fails there because a float ends near 3.4e38 although a double holds the number.
    const ProjectCase cases[] = {
        {"two scenes of one name",
         R"({"scenes": ["scenes/Boot.json", "scenes/a/Level.json",
                        "scenes/b/Level.json"]})",
         "/scenes/2",
         "the scene name 'Level' is taken twice: by 'scenes/a/Level.json' (/scenes/1) and by "
         "'scenes/b/Level.json'"},
        {"a build list longer than any game needs", ManyScenes(1001), "/scenes",
         "the build list has 1001 scenes; at most 1000 are allowed"},
        {"a typo of a known key", R"({"scenes": ["s/A.json"], "scren": [1, 1]})", "/scren",
         "unknown key 'scren'; did you mean 'screen'?"},
        {"a key like none", R"({"scenes": ["s/A.json"], "colour": "red"})", "/colour",
         "unknown key 'colour'"},
        {"a fixed step too small", R"({"scenes": ["s/A.json"], "fixedStep": 0.0001})", "/fixedStep",
         "expected a number of seconds from 0.001 to 0.1, got 0.0001"},
        {"a fixed step too large", R"({"scenes": ["s/A.json"], "fixedStep": 0.5})", "/fixedStep",
         "from 0.001 to 0.1"},
        {"a layer past 31", R"({"scenes": ["s/A.json"], "layers": {"32": "A"}})", "/layers/32",
         "'32' is not a layer number"},
        {"a layer without a name", R"({"scenes": ["s/A.json"], "layers": {"9": 9}})", "/layers/9",
         "expected the layer's name"},
        {"NUL in a tag", R"({"scenes": ["s/A.json"], "tags": ["a\u0000b"]})", "/tags/0",
         "a tag may not contain a NUL character"},
        {"NUL in a scene's file name", R"({"scenes": ["s/A.json\u0000.txt"]})", "/scenes/0",
         "a file name may not contain a NUL character"},
        {"gravity beyond the float range",
         R"({"scenes": ["s/A.json"], "physics": {"gravity": [0, -1e39, 0]}})", "/physics/gravity",
         "item 1: -1e+39 is too large"},
        {"a key twice", "{\"scenes\": [\"s/A.json\"],\n \"tags\": [], \"tags\": [\"X\"]}", "/tags",
         "the key \"tags\" appears twice in one object"},
    };
    for (const ProjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::ContentError e = ProjectError(c.text);
        // An empty reason means that Load accepted the text, so the fault has to show in a later
        // reader. The project is written again because ProjectError's folder belonged to that
        // call.
        if (e.reason.empty()) {
            // Gravity is read by the physics module, from the loaded project.
            TestSupport::TempDir dir;
            dir.Write("project.json", c.text);
            try {
                // The temporary project lives until the end of this statement, which covers the
                // whole of FromProject.
                Engine::PhysicsSettings::FromProject(Engine::Project::Load(dir.Path()));
            } catch (const Engine::ContentException& ex) {
                e = ex.Error();
            }
        }
        // If neither step threw, e is still the default error, and the search for the reason below
        // fails the row.
        EXPECT_EQ(e.file, "project.json");
        EXPECT_EQ(e.field, c.field);
        EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.reason;
        // The table holds no line numbers, so this only asks that some line was found.
        EXPECT_GT(e.line, 0);
    }
}

// The other side of the limit tested above: 1000 scenes load where 1001 are refused. A scene is
// looked up by its file name without folder and extension, and S999 is the last entry, at index
// 999.
TEST(ProjectTest, DistinctNamesInSeveralFoldersAreFine) {
    TestSupport::TempDir dir;
    dir.Write("project.json", ManyScenes(1000));
    const Engine::Project project = Engine::Project::Load(dir.Path());
    EXPECT_EQ(project.BuildList().size(), 1000u);
    EXPECT_EQ(project.SceneIndex("S999"), 999);
}

// A link whose real path is longer than the system's path limit: where it leads cannot be
// worked out, so the check refuses it rather than letting it through unchecked.
TEST(ProjectTest, APathWhoseDestinationCannotBeWorkedOutIsRefused) {
    // The project sits in a subfolder, which leaves room in the same temporary folder for files
    // that are outside the content.
    TestSupport::TempDir dir;
    dir.Write("content/project.json", R"({"scenes": ["scenes/A.json"]})");
    dir.Write("content/scenes/A.json", R"({"objects": []})");
    // Folders of 210-character names, 20 deep, outside the content folder, with a file at
    // the bottom: its real path is over 4200 characters. A link at the top reaches the
    // 10th folder and the content's link goes on from there, so the text of each link is
    // short enough for the system and the file opens.
    const std::string name(210, 'd');
    // The folders are made one level at a time from an open descriptor, because no single call
    // could take the full path: 20 levels of 211 characters, separators included, are 4220, and
    // Linux stops at 4096.
    int fd = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int level = 0; level < 20; ++level) {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        // The child is opened before the parent is closed, as openat needs the parent's
        // descriptor. One folder stays open from turn to turn.
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    const int file = ::openat(fd, "outside.json", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "{}", 2), 2);
    ::close(file);
    ::close(fd);
    std::string half;
    // Ten names and nine separators make 2109 characters, within the limit for the text of one
    // link.
    for (int level = 0; level < 10; ++level) {
        half += (level ? "/" : "") + name;
    }
    // A relative link is read from the folder that holds it, so this one leads to the 10th folder
    // below the temporary folder.
    std::filesystem::create_symlink(half, dir.Path() / "hop");
    std::filesystem::create_symlink((dir.Path() / "hop").string() + "/" + half + "/outside.json",
                                    dir.Path() / "content/scenes/Far.json");
    // Proves the premise: the system itself can open the file through the links, so the refusal
    // below comes from the check and not from a broken link.
    ASSERT_EQ(TestSupport::ReadFile(dir.Path() / "content/scenes/Far.json"), "{}");
    // Loading succeeds because the build list does not name the link; it is met only by Resolve.
    const Engine::Project project = Engine::Project::Load(dir.Path() / "content");
    try {
        project.Resolve("scenes/Far.json", "scenes/A.json", "/objects/0/prefab");
        ADD_FAILURE() << "a path that cannot be checked was let through";
    } catch (const Engine::ContentException& e) {
        EXPECT_NE(e.Error().reason.find("cannot tell where 'scenes/Far.json' leads"),
                  std::string::npos)
            << e.Error().reason;
    }
}

// Links are followed, but a file is read only where its real path stays in the content
// folder: links of files and of folders, chains of links, names ending in a separator.
TEST(ProjectTest, LinksAreFollowedOnlyWithinTheContentFolder) {
    namespace fs = std::filesystem;
    // One planted layout and the path to resolve in it. The lambdas capture nothing, which is what
    // lets them convert to the plain function pointer.
    struct LinkCase {
        const char* name;
        void (*plant)(const fs::path& content);
        std::string relative;
        const char* refusal; // empty when the file is read, and holds "inside"
    };
    // The text of a relative link counts from the folder holding the link. So ".." in scenes/ is
    // the content folder itself, and scenes/up/scenes/Inside.json comes back to
    // scenes/Inside.json.
    const LinkCase cases[] = {
        {"a file linked to another inside",
         [](const fs::path& c) { fs::create_symlink("scenes/Inside.json", c / "Alias.json"); },
         "Alias.json", ""},
        {"a folder linked back up to the folder itself",
         [](const fs::path& c) { fs::create_directory_symlink("..", c / "scenes/up"); },
         "scenes/up/scenes/Inside.json", ""},
        {"a file that does not exist, below a real folder", [](const fs::path&) {},
         "scenes/none/Missing.json", ""},
        {"a folder linked outside",
         [](const fs::path& c) { fs::create_directory_symlink("../elsewhere", c / "far"); },
         "far/Outside.json", "leads outside the content folder"},
        {"a folder linked outside, named with a trailing separator",
         [](const fs::path& c) { fs::create_directory_symlink("../elsewhere", c / "far"); }, "far/",
         "leads outside the content folder"},
        {"a chain of links whose last leads outside",
         [](const fs::path& c) {
             // The first link stays inside and only the second leaves, so looking at one link
             // alone would accept the path.
             fs::create_symlink("b.json", c / "a.json");
             fs::create_symlink("../elsewhere/Outside.json", c / "b.json");
         },
         "a.json", "leads outside the content folder"},
        {"a link below a folder that is a link inside",
         [](const fs::path& c) {
             // Out.json really lies in content/scenes, so its two steps up lead to the temporary
             // folder, however it was reached.
             fs::create_directory_symlink("scenes", c / "alias");
             fs::create_symlink("../../elsewhere/Outside.json", c / "scenes/Out.json");
         },
         "alias/Out.json", "leads outside the content folder"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        // The two files hold different words, so the text that is read tells on which side the
        // path ended.
        dir.Write("content/project.json", R"({"scenes": ["scenes/Inside.json"]})");
        dir.Write("content/scenes/Inside.json", "inside");
        dir.Write("elsewhere/Outside.json", "outside");
        c.plant(dir.Path() / "content");
        const Engine::Project project = Engine::Project::Load(dir.Path() / "content");
        try {
            const fs::path full = project.Resolve(c.relative, "scenes/Inside.json", "/prefab");
            // Getting here means that Resolve accepted the path, which fails a case that expects a
            // refusal.
            EXPECT_STREQ(c.refusal, "") << "let through to " << full;
            // The case of the missing file resolves without an error but leaves nothing to read.
            if (fs::exists(full)) {
                EXPECT_EQ(TestSupport::ReadFile(full), "inside");
            }
        } catch (const Engine::ContentException& e) {
            // Needed besides the search below: an empty text is found in any reason, so a case
            // that should have been read would otherwise pass on an error.
            EXPECT_NE(std::string(c.refusal), "") << e.Error().reason;
            EXPECT_NE(e.Error().reason.find(c.refusal), std::string::npos) << e.Error().reason;
            // The error points at the file and field that held the reference, as given to Resolve,
            // and not at the path that was refused.
            EXPECT_EQ(e.Error().file, "scenes/Inside.json");
            EXPECT_EQ(e.Error().field, "/prefab");
        }
    }
}

// project.json is read as the files it names are: a link to it is followed within the
// content folder only.
TEST(ProjectTest, TheProjectFileIsReadOnlyWithinTheContentFolder) {
    namespace fs = std::filesystem;
    // Here the refusal is compared as the whole reason, not as a part of it.
    const struct {
        const char* name;
        const char* target;  // of content/project.json, relative to content/
        const char* refusal; // empty when the project loads
    } cases[] = {
        {"linked inside", "settings/project.json", ""},
        {"linked outside", "../elsewhere/project.json",
         "'project.json' leads outside the content folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        // Both copies have the same text, so only the place the link leads to can decide the
        // result.
        const std::string text = R"({"scenes": ["scenes/A.json"]})";
        dir.Write("content/settings/project.json", text);
        dir.Write("elsewhere/project.json", text);
        fs::create_symlink(c.target, dir.Path() / "content/project.json");
        try {
            const Engine::Project project = Engine::Project::Load(dir.Path() / "content");
            EXPECT_STREQ(c.refusal, "");
            ASSERT_EQ(project.BuildList().size(), 1u);
        } catch (const Engine::ContentException& e) {
            EXPECT_EQ(e.Error().file, "project.json");
            EXPECT_EQ(e.Error().reason, c.refusal);
        }
    }
}

// The folder is where it was when the project was opened: a link to it that is later
// pointed elsewhere does not take the project's files with it.
TEST(ProjectTest, AFolderRelinkedAfterOpeningIsNotFollowed) {
    namespace fs = std::filesystem;
    TestSupport::TempDir dir;
    // Each scene file holds the name of its own version, so reading it shows which folder was
    // used.
    for (const char* version : {"v1", "v2"}) {
        dir.Write(std::string(version) + "/project.json", R"({"scenes": ["scenes/A.json"]})");
        dir.Write(std::string(version) + "/scenes/A.json", version);
    }
    fs::create_directory_symlink("v1", dir.Path() / "current");
    // The project has to be opened while the link still leads to v1; the link is replaced only
    // afterwards.
    const Engine::Project project = Engine::Project::Load(dir.Path() / "current");
    fs::remove(dir.Path() / "current");
    fs::create_directory_symlink("v2", dir.Path() / "current");
    // Resolve runs after the change. A path that still went through the link would read "v2" here.
    EXPECT_EQ(TestSupport::ReadFile(project.Resolve("scenes/A.json", "project.json", "")), "v1");
}

} // namespace
