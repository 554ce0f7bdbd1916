#include "engine/host/BuildListCheck.h"
#include "engine/host/ContentDigest.h"
#include "engine/host/ProgramIdentity.h"
#include "tests/support/TestRuntime.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kRecalled =
    "The content is as this program checked it before: the build list is not loaded again";

// Two scenes, a prefab and a material, and a data folder for the check's record.
struct Checked {
    Checked() {
        Write("project.json", R"({"scenes": ["scenes/A.json", "scenes/B.json"]})");
        Write("scenes/A.json", R"({"objects": [{"prefab": "prefabs/P.json"}]})");
        Write("scenes/B.json", R"({"objects": [{"name": "Thing", "components": [
            {"type": "Renderer", "_mesh": "cube", "_material": "materials/M.json"}]}]})");
        Write("prefabs/P.json", R"({"name": "Part", "transform": {"position": [1, 0, 0]}})");
        Write("materials/M.json", R"({"color": [1, 0, 0, 1]})");
    }
    fs::path Content() const { return dir.Path() / "content"; }
    fs::path Record() const { return dir.Path() / "data/content-check"; }
    fs::path Shipped() const { return dir.Path() / "content.check"; }
    void Write(const std::string& relative, const std::string& text) const {
        dir.Write("content/" + relative, text);
    }
    // The check's errors; `recalled` says whether it took the record's word for them.
    std::vector<Engine::ContentError> Check(bool shipped = false, bool sealed = false) {
        auto log = std::make_shared<Engine::MemorySink>();
        Engine::Log::AddSink(log);
        std::vector<Engine::ContentError> errors;
        try {
            Engine::CheckRecords records;
            records.shipped = shipped ? Shipped() : fs::path();
            records.kept = Record();
            records.sealed = sealed;
            errors = Engine::ValidateBuildList(Engine::Project::Load(Content()), records);
        } catch (const Engine::ContentException& e) {
            errors.push_back(e.Error());
        }
        Engine::Log::RemoveSink(log);
        recalled = false;
        for (const Engine::LogEntry& entry : log->entries) {
            if (entry.message.starts_with(kRecalled)) {
                recalled = true;
                recalledFrom = entry.message.substr(std::string_view(kRecalled).size());
            }
        }
        return errors;
    }
    TestSupport::TempDir dir;
    bool recalled = false;
    std::string recalledFrom; // " (<the record taken>)"
};

std::string Described(const std::vector<Engine::ContentError>& errors) {
    std::string text;
    for (const auto& e : errors) {
        text += e.Describe() + "\n";
    }
    return text;
}

// Every entry that names no scene file is reported at once, each at its place in
// project.json; nothing is loaded and nothing is remembered.
TEST(BuildListCheck, EveryUnreadableEntryIsReportedAtItsPlace) {
    Checked c;
    c.Write("project.json", "{\"scenes\": [\"scenes/A.json\",\n  \"scenes/Bee.json\",\n"
                            "  \"scenes\",\n  \"scenes/B.jsn\"]}");
    const auto errors = c.Check();
    ASSERT_EQ(errors.size(), 3u) << Described(errors);
    const struct {
        int line;
        const char* field;
        const char* reason;
    } expected[] = {
        {2, "/scenes/1",
         "'scenes/Bee.json': cannot read the scene file: No such file or directory; did you "
         "mean 'scenes/B.json'?"},
        {3, "/scenes/2",
         "'scenes': cannot read the scene file: it is a folder, not a regular file"},
        {4, "/scenes/3",
         "'scenes/B.jsn': cannot read the scene file: No such file or directory; did you mean "
         "'scenes/B.json'?"},
    };
    for (size_t i = 0; i < errors.size(); ++i) {
        EXPECT_EQ(errors[i].file, "project.json");
        EXPECT_EQ(errors[i].line, expected[i].line);
        EXPECT_EQ(errors[i].column, 3);
        EXPECT_EQ(errors[i].field, expected[i].field);
        EXPECT_EQ(errors[i].reason, expected[i].reason);
    }
    EXPECT_FALSE(fs::exists(c.Record()));
}

// A check that passed is remembered and taken at its word while nothing has changed; any
// change to the content folder since (a file's bytes, a file gone, one added, a link) makes
// the next check load every scene again, and a fault it brought is found.
TEST(BuildListCheck, APassedCheckStandsUntilTheContentChanges) {
    const struct {
        const char* name;
        std::function<void(Checked&)> change;
        const char* error; // "" when the changed content is good
    } cases[] = {
        {"a scene's value",
         [](Checked& c) {
             c.Write("scenes/A.json", R"({"objects": [{"prefab": "prefabs/P.json",
                 "layer": "Nowhere"}]})");
         },
         "scenes/A.json:2:18: field '/objects/0/layer': unknown layer \"Nowhere\""},
        {"a prefab's value",
         [](Checked& c) {
             c.Write("prefabs/P.json", R"({"name": "Part", "transform": {"position": [1, 0]}})");
         },
         "prefabs/P.json:1:32: field '/transform/position': expected an array of 3 numbers"},
        {"a material read before",
         [](Checked& c) { c.Write("materials/M.json", "{\"color\": 3}"); }, "materials/M.json"},
        {"a scene removed", [](Checked& c) { fs::remove(c.Content() / "scenes/B.json"); },
         "project.json:1:30: field '/scenes/1': 'scenes/B.json': cannot read the scene file"},
        {"a scene made a link out of the folder",
         [](Checked& c) {
             c.dir.Write("elsewhere/B.json", R"({"objects": []})");
             fs::remove(c.Content() / "scenes/B.json");
             fs::create_symlink(c.dir.Path() / "elsewhere/B.json", c.Content() / "scenes/B.json");
         },
         "'scenes/B.json' leads outside the content folder"},
        {"the project made a link out of the folder",
         [](Checked& c) {
             // Whatever it leads to could change later without the folder changing.
             c.dir.Write("elsewhere/project.json",
                         TestSupport::ReadFile(c.Content() / "project.json"));
             fs::remove(c.Content() / "project.json");
             fs::create_symlink(c.dir.Path() / "elsewhere/project.json",
                                c.Content() / "project.json");
         },
         "'project.json' leads outside the content folder"},
        {"a file added", [](Checked& c) { c.Write("notes.txt", ""); }, ""},
        {"a FIFO added, never opened",
         [](Checked& c) { ASSERT_EQ(::mkfifo((c.Content() / "pipe").c_str(), 0644), 0); }, ""},
        {"the record of another program",
         [](Checked& c) {
             std::string text = TestSupport::ReadFile(c.Record());
             text[text.find("program ") + 8] ^= 1;
             std::ofstream(c.Record(), std::ios::binary) << text;
         },
         ""},
        {"a cut record",
         [](Checked& c) {
             const std::string text = TestSupport::ReadFile(c.Record());
             std::ofstream(c.Record(), std::ios::binary) << text.substr(0, text.find("content "));
         },
         ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Checked c;
        EXPECT_EQ(Described(c.Check()), "");
        EXPECT_FALSE(c.recalled);
        ASSERT_TRUE(fs::exists(c.Record()));
        EXPECT_EQ(Described(c.Check()), "");
        EXPECT_TRUE(c.recalled);

        k.change(c);
        const auto errors = c.Check();
        EXPECT_FALSE(c.recalled);
        if (*k.error == '\0') {
            EXPECT_EQ(Described(errors), "");
            c.Check(); // the record was made again
            EXPECT_TRUE(c.recalled);
        } else {
            ASSERT_EQ(errors.size(), 1u) << Described(errors);
            EXPECT_NE(errors[0].Describe().find(k.error), std::string::npos) << Described(errors);
            c.Check(); // a failed check is never remembered
            EXPECT_FALSE(c.recalled);
        }
    }
}

// A link to the content folder pointed at other content while a start checks what it
// loaded: the check passes for the content it read, and the other content is not taken as
// checked by it.
TEST(BuildListCheck, ARelinkedFolderIsNotRecordedAsChecked) {
    TestSupport::TempDir dir;
    dir.Write("v1/project.json", R"({"scenes": ["scenes/A.json"]})");
    dir.Write("v1/scenes/A.json", R"({"objects": []})");
    dir.Write("v2/project.json", R"({"scenes": ["scenes/A.json"]})");
    dir.Write("v2/scenes/A.json", R"({"objects": [{"name": "Thing", "layer": "Nowhere"}]})");
    const fs::path current = dir.Path() / "current";
    fs::create_directory_symlink("v1", current);
    Engine::CheckRecords records;
    records.kept = dir.Path() / "data/content-check";

    const Engine::Project first = Engine::Project::Load(current);
    fs::remove(current);
    fs::create_directory_symlink("v2", current);
    EXPECT_EQ(Described(Engine::ValidateBuildList(first, records)), "");

    const auto errors = Engine::ValidateBuildList(Engine::Project::Load(current), records);
    ASSERT_EQ(errors.size(), 1u) << Described(errors);
    EXPECT_NE(errors[0].Describe().find("unknown layer \"Nowhere\""), std::string::npos)
        << Described(errors);
}

// The record made beside the content when it is installed is taken at a start as the data
// folder's is, and a start never writes it. One that is not this program's and this
// content's, or not a record at all, means the full check (and a record in the data
// folder), never an error; content edited after the record was made is checked in full.
TEST(BuildListCheck, TheShippedRecordIsTakenOnlyForThisProgramAndThisContent) {
    const struct {
        const char* name;
        std::function<void(Checked&)> change;
        bool recalled;
    } cases[] = {
        {"as made", [](Checked&) {}, true},
        {"content edited since",
         [](Checked& c) { c.Write("prefabs/P.json", R"({"name": "Other"})"); }, false},
        {"the record of another program",
         [](Checked& c) {
             std::string text = TestSupport::ReadFile(c.Shipped());
             text[text.find("program ") + 8] ^= 1;
             std::ofstream(c.Shipped(), std::ios::binary) << text;
         },
         false},
        {"a cut record",
         [](Checked& c) {
             const std::string text = TestSupport::ReadFile(c.Shipped());
             std::ofstream(c.Shipped(), std::ios::binary) << text.substr(0, text.size() - 5);
         },
         false},
        {"the record and more",
         [](Checked& c) {
             std::ofstream(c.Shipped(), std::ios::binary | std::ios::app) << std::string(8000, 'x');
         },
         false},
        {"a folder in its place",
         [](Checked& c) {
             fs::remove(c.Shipped());
             fs::create_directory(c.Shipped());
         },
         false},
        {"a FIFO in its place",
         [](Checked& c) {
             fs::remove(c.Shipped());
             ASSERT_EQ(::mkfifo(c.Shipped().c_str(), 0644), 0);
         },
         false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Checked c;
        const auto made =
            Engine::RecordBuildListCheck(Engine::Project::Load(c.Content()), c.Shipped());
        ASSERT_EQ(Described(made.errors), "");
        ASSERT_FALSE(made.problem) << *made.problem;
        k.change(c);
        const fs::file_status before = fs::symlink_status(c.Shipped());
        const std::string text =
            fs::is_regular_file(before) ? TestSupport::ReadFile(c.Shipped()) : std::string();

        EXPECT_EQ(Described(c.Check(true)), "");
        EXPECT_EQ(c.recalled, k.recalled);
        if (k.recalled) {
            EXPECT_EQ(c.recalledFrom, " (" + c.Shipped().string() + ")");
        }
        // Only a full check is remembered, and in the data folder.
        EXPECT_EQ(fs::exists(c.Record()), !k.recalled);
        EXPECT_EQ(fs::symlink_status(c.Shipped()).type(), before.type());
        if (fs::is_regular_file(before)) {
            EXPECT_EQ(TestSupport::ReadFile(c.Shipped()), text);
        }
    }
}

// A record sealed in one package with its content (the web page's data file) is taken on
// the program's identity alone, since nothing can change the content it came with; a
// record of other code, or one that is not a whole record, still means the full check.
TEST(BuildListCheck, ASealedRecordIsTakenOnlyForThisProgram) {
    const struct {
        const char* name;
        std::function<void(std::string&)> change;
        bool recalled;
    } cases[] = {
        {"as made", [](std::string&) {}, true},
        {"another program's", [](std::string& text) { text[text.find("program ") + 8] ^= 1; },
         false},
        {"cut", [](std::string& text) { text.resize(text.size() - 2); }, false},
        {"a digest that is not one",
         [](std::string& text) { text[text.find("content ") + 8] = 'x'; }, false},
        {"more after it", [](std::string& text) { text += "content 0\n"; }, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Checked c;
        const auto made =
            Engine::RecordBuildListCheck(Engine::Project::Load(c.Content()), c.Shipped());
        ASSERT_FALSE(made.problem) << *made.problem;
        std::string text = TestSupport::ReadFile(c.Shipped());
        k.change(text);
        std::ofstream(c.Shipped(), std::ios::binary | std::ios::trunc) << text;
        // Content the record was not made from: only the seal vouches for it.
        c.Write("scenes/B.json", "{\"objects\": 3}");
        const auto errors = c.Check(true, true);
        EXPECT_EQ(c.recalled, k.recalled);
        EXPECT_EQ(errors.size(), k.recalled ? 0u : 1u) << Described(errors);
    }
}

// Making the record always loads every scene, even when a record says the content passed
// (here a forged one, which a start takes at its word), and bad content gets its errors and
// no record.
TEST(BuildListCheck, MakingTheRecordChecksInFull) {
    for (const bool forged : {false, true}) {
        SCOPED_TRACE(forged ? "a forged record" : "no record");
        Checked c;
        c.Write("scenes/B.json", "{\"objects\": 3}");
        if (forged) {
            std::ofstream(c.Shipped(), std::ios::binary)
                << "runner content check\nprogram " << *Engine::ProgramIdentity() << "\ncontent "
                << *Engine::ContentDigest(c.Content()) << "\n";
            EXPECT_EQ(Described(c.Check(true)), "");
            EXPECT_TRUE(c.recalled);
        }
        const auto made =
            Engine::RecordBuildListCheck(Engine::Project::Load(c.Content()), c.Shipped());
        ASSERT_EQ(made.errors.size(), 1u);
        EXPECT_EQ(made.errors[0].Describe(), "scenes/B.json:1:2: field '/objects': a scene file "
                                             "needs an \"objects\" array");
        EXPECT_EQ(fs::exists(c.Shipped()), forged);
    }
}

TEST(BuildListCheck, TheShippedRecordLiesBesideTheContentFolder) {
    const struct {
        const char* content;
        const char* record;
    } cases[] = {
        {"/usr/share/runner/content", "/usr/share/runner/content.check"},
        {"/usr/share/runner/content/", "/usr/share/runner/content.check"},
        {"build/app/./content", "build/app/content.check"},
        {"/content", "/content.check"},
        {"content", "content.check"},
        {".", ""},
        {"levels/..", ""},
        {"/", ""},
        {"", ""},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(Engine::ShippedRecord(k.content), fs::path(k.record)) << k.content;
    }
}

// Without a record, every check loads every scene.
TEST(BuildListCheck, WithoutARecordEveryCheckLoads) {
    Checked c;
    const Engine::Project project = Engine::Project::Load(c.Content());
    EXPECT_TRUE(Engine::ValidateBuildList(project).empty());
    c.Write("scenes/B.json", "{\"objects\": 3}");
    const auto errors = Engine::ValidateBuildList(project);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Describe(), "scenes/B.json:1:2: field '/objects': a scene file needs an "
                                    "\"objects\" array");
}

// The record is only as good as the program's identity: it must be there, and be this
// build's own.
TEST(BuildListCheck, TheProgramHasABuildIdentity) {
    const auto id = Engine::ProgramIdentity();
    ASSERT_TRUE(id.has_value());
    EXPECT_GE(id->size(), 16u);
    EXPECT_EQ(id->find_first_not_of("0123456789abcdef"), std::string::npos) << *id;
    EXPECT_EQ(Engine::ProgramIdentity(), id);
}

} // namespace
