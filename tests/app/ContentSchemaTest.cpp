/*
 * Holds the JSON schema that the program writes from its registry against the copy in the docs,
 * the bundled content and the loader. The program prints the schema, a test stores it in a
 * temporary folder, and the project's Python script checks content files against it. Mistakes
 * planted in copies of a level must then be refused by both the script and the program, at the
 * same JSON pointer. Tests that need the script use a fixture that skips them when its Python
 * module is absent; the comparison with the docs needs no Python and stays outside it.
 */
#include "tests/support/Program.h"
#include "tests/support/TestRuntime.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

// The docs and scripts are found from here, so the content folder has to lie directly in the root
// of the source tree.
std::filesystem::path SourceTree() {
    return TestSupport::BundledContent().parent_path();
}

// A file that cannot be opened gives an empty string and no exception, so a missing schema shows
// up as a mismatch.
std::string ReadText(const std::filesystem::path& file) {
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

// The Debian validator, through the project's script.
class ContentSchema : public testing::Test {
protected:
    // Skipping in `SetUp` keeps the test's body from running. A missing `python3` also gives a
    // nonzero status, so it skips as well.
    void SetUp() override {
        if (TestSupport::RunShell("python3 -c 'import jsonschema'").exitCode != 0) {
            GTEST_SKIP() << "python3-jsonschema is not installed (scripts/install-deps.sh "
                            "installs it)";
        }
    }
    // Passes all files to one run of the script, whose status therefore speaks for the whole list;
    // its output names the file at fault.
    static TestSupport::ProgramResult Validate(const std::filesystem::path& schema,
                                               const std::vector<std::string>& files) {
        std::vector<std::string> args{"--schema", schema.string()};
        args.insert(args.end(), files.begin(), files.end());
        return TestSupport::RunProgram(SourceTree() / "scripts" / "check-content-schema.py", args);
    }
};

// The schema editors read is the one the program writes from its registry.
TEST(ContentSchemaFile, IsWhatTheProgramWrites) {
    const auto run = TestSupport::RunRunner({"components", "--schema"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Compares the texts inside `EXPECT_TRUE` so that a failure prints the advice and not two
    // whole schemas.
    EXPECT_TRUE(run.output == ReadText(SourceTree() / "docs" / "content.schema.json"))
        << "docs/content.schema.json is out of date: run scripts/update-component-reference.sh";
}

TEST_F(ContentSchema, EveryBundledContentFileValidates) {
    TestSupport::TempDir dir;
    const auto schema = dir.Path() / "schema.json";
    const auto written = TestSupport::RunRunner({"components", "--schema"});
    ASSERT_EQ(written.exitCode, 0) << written.output;
    // The temporary stream is closed at the end of this statement, so the schema is complete on
    // disk before the script reads it.
    std::ofstream(schema) << written.output;
    const auto content = TestSupport::BundledContent();
    std::vector<std::string> files{(content / "project.json").string()};
    int scenes = 0, prefabs = 0;
    for (const char* folder : {"scenes", "prefabs"}) {
        for (const auto& entry : std::filesystem::directory_iterator(content / folder)) {
            // Entries are taken without a filter, so these two folders must hold content files
            // only.
            files.push_back(entry.path().string());
            ++(std::string(folder) == "scenes" ? scenes : prefabs);
        }
    }
    // Without a lower bound, a folder that had lost its files would pass with next to nothing
    // checked.
    ASSERT_GE(scenes, 10);
    ASSERT_GE(prefabs, 10);
    const auto run = Validate(schema, files);
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

// One mistake planted in a copy of a level: the schema and the loader both refuse it and
// name the same member (the schema may go on into its items).
TEST_F(ContentSchema, APlantedMistakeIsCaughtByTheSchemaAndTheLoaderAlike) {
    struct Case {
        const char* what;
        const char* object; // the top-level object the mistake is made in
        std::function<void(nlohmann::json&)> plant;
        const char* member; // the pointer below the object
    };
    // The rows rely on the level as bundled: Ground's first component has the `_size` they spoil,
    // and Character's first override has `fields`. In {6, -1, 115} only the second number is out
    // of range, but the pointer stops at `_size`, the member both sides must name.
    const std::vector<Case> cases = {
        {"unknown field", "Ground",
         [](nlohmann::json& o) {
             o["components"][0]["_sise"] = {1, 2, 3};
         },
         "/components/0/_sise"},
        {"wrong kind", "Ground", [](nlohmann::json& o) { o["components"][0]["_size"] = "big"; },
         "/components/0/_size"},
        {"outside the range", "Ground",
         [](nlohmann::json& o) {
             o["components"][0]["_size"] = {6, -1, 115};
         },
         "/components/0/_size"},
        {"unknown tag", "Ground", [](nlohmann::json& o) { o["tag"] = "Plyer"; }, "/tag"},
        {"unknown field in an override", "Character",
         [](nlohmann::json& o) {
             o["overrides"][0]["fields"]["_pointz"] = nlohmann::json::array();
         },
         "/overrides/0/fields/_pointz"},
    };
    TestSupport::TempDir dir;
    const auto schema = dir.Path() / "schema.json";
    std::ofstream(schema) << TestSupport::RunRunner({"components", "--schema"}).output;
    const auto original = TestSupport::BundledContent() / "scenes" / "Level1.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case spoils a full copy of its own, so the loader meets one mistake only and none
        // from the case before.
        const auto content = dir.Path() / c.what;
        std::filesystem::copy(TestSupport::BundledContent(), content,
                              std::filesystem::copy_options::recursive);
        nlohmann::json level = nlohmann::json::parse(std::ifstream(original));
        std::string pointer;
        // The index is needed for the pointer: a tag spoiled in the object at index 3 gives
        // "/objects/3/tag". The name should occur once among the top-level objects, since every
        // match is changed but only the last index is kept.
        for (size_t i = 0; i < level["objects"].size(); ++i) {
            if (level["objects"][i].value("name", "") == c.object) {
                c.plant(level["objects"][i]);
                pointer = "/objects/" + std::to_string(i) + c.member;
            }
        }
        ASSERT_FALSE(pointer.empty()) << "Level1 has no " << c.object;
        const auto scene = content / "scenes" / "Level1.json";
        std::ofstream(scene) << level.dump(2);

        const auto checked = Validate(schema, {scene.string()});
        EXPECT_EQ(checked.exitCode, 1) << checked.output;
        // Nothing is matched after the pointer, so a report that goes deeper, such as one ending
        // in "/_size/1", passes too.
        EXPECT_NE(checked.output.find(scene.string() + ": " + pointer), std::string::npos)
            << checked.output;
        const auto loaded =
            TestSupport::RunRunner({"play", "--headless", "--content", content.string()});
        EXPECT_EQ(loaded.exitCode, 1) << loaded.output;
        EXPECT_NE(loaded.output.find("scenes/Level1.json:"), std::string::npos) << loaded.output;
        // The quotes on both sides make this stricter than the check of the script's output: the
        // loader has to name exactly this member.
        EXPECT_NE(loaded.output.find("'" + pointer + "'"), std::string::npos) << loaded.output;
    }
}

} // namespace
