#include "engine/host/BuildListCheck.h"
#include "engine/host/CheckRecord.h"
#include "engine/host/ForkedJobs.h"
#include "engine/host/ProgramIdentity.h"
#include "engine/scene/BytesDigest.h"
#include "tests/support/TestRuntime.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kRecalled =
    "The content is as this program checked it before: the build list is not loaded again";

// Four scenes sharing a prefab, a material and a mesh, and a data folder for the check's
// record: A and C place the prefab, B and C colour with the material (the second load takes
// it from the material cache), B and D draw the mesh.
struct Checked {
    Checked() {
        Write("project.json", R"({"scenes": ["scenes/A.json", "scenes/B.json", "scenes/C.json",
            "scenes/D.json"]})");
        Write("scenes/A.json", R"({"objects": [{"prefab": "prefabs/P.json"}]})");
        Write("scenes/B.json", R"({"objects": [{"name": "Thing", "components": [
            {"type": "Renderer", "_meshFile": "meshes/Hat.gltf",
             "_material": "materials/M.json"}]}]})");
        Write("scenes/C.json", R"({"objects": [{"prefab": "prefabs/P.json"},
            {"name": "Other", "components": [
            {"type": "Renderer", "_mesh": "cube", "_material": "materials/M.json"}]}]})");
        Write("scenes/D.json", R"({"objects": [{"name": "Hat", "components": [
            {"type": "Renderer", "_meshFile": "meshes/Hat.gltf"}]}]})");
        Write("prefabs/P.json", R"({"name": "Part", "transform": {"position": [1, 0, 0]}})");
        Write("materials/M.json", R"({"color": [1, 0, 0, 1]})");
        Write("meshes/Hat.gltf",
              TestSupport::ReadFile(TestSupport::BundledContent() / "meshes/Hat.gltf"));
    }
    fs::path Content() const { return dir.Path() / "content"; }
    fs::path Record() const { return dir.Path() / "data/content-check"; }
    fs::path Shipped() const { return dir.Path() / "content.check"; }
    void Write(const std::string& relative, const std::string& text) const {
        dir.Write("content/" + relative, text);
    }
    // The check's errors; `recalled` says whether it took a record's word for every scene,
    // `loaded` names the scenes it loaded.
    std::vector<Engine::ContentError> Check(bool shipped = false, bool sealed = false,
                                            size_t processes = Engine::kEveryProcessor) {
        auto log = std::make_shared<Engine::MemorySink>();
        Engine::Log::AddSink(log);
        Engine::BuildListVerdict verdict;
        loaded.clear();
        try {
            Engine::CheckRecords records;
            records.shipped = shipped ? Shipped() : fs::path();
            records.kept = Record();
            records.sealed = sealed;
            const Engine::Project project = Engine::Project::Load(Content());
            verdict = Engine::CheckBuildList(project, records, processes);
            for (const size_t i : verdict.loaded) {
                loaded += (loaded.empty() ? "" : " ") + project.BuildList()[i].name;
            }
        } catch (const Engine::ContentException& e) {
            verdict.errors.push_back(e.Error());
        }
        Engine::Log::RemoveSink(log);
        recalled = false;
        for (const Engine::LogEntry& entry : log->entries) {
            if (entry.message.starts_with(kRecalled)) {
                recalled = true;
                recalledFrom = entry.message.substr(std::string_view(kRecalled).size());
            }
        }
        return verdict.errors;
    }
    TestSupport::TempDir dir;
    bool recalled = false;
    std::string recalledFrom; // " (<the record taken>)"
    std::string loaded;       // "A C"
};

std::string Described(const std::vector<Engine::ContentError>& errors) {
    std::string text;
    for (const auto& e : errors) {
        text += e.Describe() + "\n";
    }
    return text;
}

constexpr const char* kBrokenA = "scenes/A.json:2:9: field '/objects/0/layer': unknown layer";

// Breaks scene A, then rewrites the kept record as `forge` makes it, A's inputs given to
// change (with every file the record names holding what it held).
void VouchForBrokenA(
    Checked& c,
    const std::function<void(Engine::CheckRecord&, std::vector<Engine::NotedRead>&)>& forge) {
    c.Write("scenes/A.json", R"({"objects": [{"prefab": "prefabs/P.json",
        "layer": "Nowhere"}]})");
    auto record = Engine::ParseCheckRecord(TestSupport::ReadFile(c.Record()));
    ASSERT_TRUE(record);
    forge(*record, record->inputs.at(0));
    std::ofstream(c.Record(), std::ios::binary | std::ios::trunc)
        << Engine::FormatCheckRecord(*record);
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

// A check that passed is remembered and taken at its word while nothing has changed. After a
// change, the scenes whose loads read a changed file are loaded again (every one that shares
// it, also when a cache handed it out) and only those, and a fault the change brought is
// found; a change to project.json, another program's record or one that is not a whole
// record means every scene.
TEST(BuildListCheck, AfterAChangeOnlyTheScenesThatReadAChangedFileAreLoaded) {
    const struct {
        const char* name;
        std::function<void(Checked&)> change;
        const char* loaded;
        const char* error; // "" when the changed content is good
    } cases[] = {
        {"one scene's value",
         [](Checked& c) {
             c.Write("scenes/A.json", R"({"objects": [{"prefab": "prefabs/P.json",
                 "name": "Renamed"}]})");
         },
         "A", ""},
        {"one scene broken",
         [](Checked& c) {
             c.Write("scenes/A.json", R"({"objects": [{"prefab": "prefabs/P.json",
                 "layer": "Nowhere"}]})");
         },
         "A", "scenes/A.json:2:18: field '/objects/0/layer': unknown layer \"Nowhere\""},
        {"the shared prefab",
         [](Checked& c) {
             c.Write("prefabs/P.json", R"({"name": "Part", "transform": {"position": [2, 0, 0]}})");
         },
         "A C", ""},
        {"the shared prefab broken",
         [](Checked& c) {
             c.Write("prefabs/P.json", R"({"name": "Part", "transform": {"position": [1, 0]}})");
         },
         "A C", "prefabs/P.json:1:32: field '/transform/position': expected an array of 3 numbers"},
        {"the material the second scene took from the cache",
         [](Checked& c) { c.Write("materials/M.json", R"({"color": [0, 1, 0, 1]})"); }, "B C", ""},
        {"the shared mesh",
         [](Checked& c) {
             c.Write("meshes/Hat.gltf",
                     TestSupport::ReadFile(c.Content() / "meshes/Hat.gltf") + "\n");
         },
         "B D", ""},
        {"a scene removed", [](Checked& c) { fs::remove(c.Content() / "scenes/B.json"); }, "B",
         "field '/scenes/1': 'scenes/B.json': cannot read the scene file"},
        {"the prefab made a link out of the folder, to the same bytes",
         [](Checked& c) {
             c.dir.Write("elsewhere/P.json", TestSupport::ReadFile(c.Content() / "prefabs/P.json"));
             fs::remove(c.Content() / "prefabs/P.json");
             fs::create_symlink(c.dir.Path() / "elsewhere/P.json", c.Content() / "prefabs/P.json");
         },
         "A C", "'prefabs/P.json' leads outside the content folder"},
        {"a mesh made a link to the same bytes inside the folder",
         [](Checked& c) {
             fs::rename(c.Content() / "meshes/Hat.gltf", c.Content() / "Hat.gltf");
             fs::create_symlink("../Hat.gltf", c.Content() / "meshes/Hat.gltf");
         },
         "", ""},
        {"a file no scene reads added", [](Checked& c) { c.Write("notes.txt", ""); }, "", ""},
        {"the project made a link out of the folder",
         [](Checked& c) {
             // Whatever it leads to could change later without the folder changing.
             c.dir.Write("elsewhere/project.json",
                         TestSupport::ReadFile(c.Content() / "project.json"));
             fs::remove(c.Content() / "project.json");
             fs::create_symlink(c.dir.Path() / "elsewhere/project.json",
                                c.Content() / "project.json");
         },
         "", "'project.json' leads outside the content folder"},
        {"a FIFO added, never opened",
         [](Checked& c) { ASSERT_EQ(::mkfifo((c.Content() / "pipe").c_str(), 0644), 0); }, "", ""},
        {"project.json",
         [](Checked& c) {
             c.Write("project.json", R"({"scenes": ["scenes/A.json", "scenes/B.json",
                 "scenes/C.json", "scenes/D.json"], "tags": ["Extra"]})");
         },
         "A B C D", ""},
        {"the record of another program",
         [](Checked& c) {
             std::string text = TestSupport::ReadFile(c.Record());
             text[text.find("program ") + 8] ^= 1;
             std::ofstream(c.Record(), std::ios::binary) << text;
         },
         "A B C D", ""},
        {"a cut record",
         [](Checked& c) {
             const std::string text = TestSupport::ReadFile(c.Record());
             std::ofstream(c.Record(), std::ios::binary) << text.substr(0, text.size() - 3);
         },
         "A B C D", ""},
        // A record in the data folder is outside input: for a scene it vouches for, it must
        // name that scene's own file among the files the scene read.
        {"a broken scene the record vouches for having read nothing",
         [](Checked& c) { VouchForBrokenA(c, [](auto&, auto& inputs) { inputs.clear(); }); }, "A",
         kBrokenA},
        {"a broken scene the record vouches for with another scene's files",
         [](Checked& c) {
             VouchForBrokenA(c, [](auto& record, auto& inputs) { inputs = record.inputs.at(2); });
         },
         "A", kBrokenA},
        {"a record of the version before",
         [](Checked& c) {
             std::ofstream(c.Record(), std::ios::binary)
                 << "runner content check\nprogram " << *Engine::ProgramIdentity()
                 << "\ncontent 0123456789abcdef\n";
         },
         "A B C D", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Checked c;
        EXPECT_EQ(Described(c.Check()), "");
        EXPECT_FALSE(c.recalled);
        EXPECT_EQ(c.loaded, "A B C D");
        ASSERT_TRUE(fs::exists(c.Record()));
        EXPECT_EQ(Described(c.Check()), "");
        EXPECT_TRUE(c.recalled);
        EXPECT_EQ(c.loaded, "");

        k.change(c);
        const auto errors = c.Check();
        EXPECT_EQ(c.loaded, k.loaded);
        EXPECT_EQ(c.recalled, *k.loaded == '\0' && *k.error == '\0');
        if (*k.error == '\0') {
            EXPECT_EQ(Described(errors), "");
            c.Check(); // the record was made again
            EXPECT_TRUE(c.recalled);
            EXPECT_EQ(c.loaded, "");
        } else {
            ASSERT_EQ(errors.size(), 1u) << Described(errors);
            EXPECT_NE(errors[0].Describe().find(k.error), std::string::npos) << Described(errors);
            // A failed check is never remembered: the same scenes fail again.
            EXPECT_EQ(Described(c.Check()), Described(errors));
            EXPECT_EQ(c.loaded, k.loaded);
        }
    }
}

// Scenes loaded in child processes give the verdict and the record that loading them in
// turn in this process gives: the first error in build-list order, whichever child came on
// its fault first, and for content that passes the same files and digests.
TEST(BuildListCheck, ScenesCheckedInChildProcessesGiveTheVerdictOfCheckingThemInTurn) {
    if (Engine::ForkableProcesses() < 2) {
        GTEST_SKIP() << "this process cannot check scenes in child processes";
    }
    const struct {
        const char* name;
        std::function<void(Checked&)> change;
        const char* error; // "" when the content is good
    } cases[] = {
        {"good content", [](Checked&) {}, ""},
        {"the second and the last scene broken",
         [](Checked& c) {
             c.Write("scenes/B.json", R"({"objects": [{"name": "Thing", "layer": "Nowhere"}]})");
             c.Write("scenes/D.json", R"({"objects": [{"name": "Hat", "tag": "Nobody"}]})");
         },
         "scenes/B.json:1:32: field '/objects/0/layer': unknown layer \"Nowhere\""},
        {"the last scene broken",
         [](Checked& c) {
             c.Write("scenes/D.json", R"({"objects": [{"name": "Hat", "tag": "Nobody"}]})");
         },
         "scenes/D.json:1:30: field '/objects/0/tag': unknown tag 'Nobody'"},
        {"the prefab the first and third place broken",
         [](Checked& c) {
             c.Write("prefabs/P.json", R"({"name": "Part", "transform": {"position": [1, 0]}})");
         },
         "prefabs/P.json:1:32: field '/transform/position': expected an array of 3 numbers"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::string verdicts[2], records[2];
        const size_t processes[2] = {1, Engine::kEveryProcessor};
        for (int run = 0; run < 2; ++run) {
            Checked c;
            k.change(c);
            verdicts[run] = Described(c.Check(false, false, processes[run]));
            EXPECT_EQ(c.loaded, "A B C D");
            records[run] = fs::exists(c.Record()) ? TestSupport::ReadFile(c.Record()) : "none";
        }
        EXPECT_EQ(verdicts[1], verdicts[0]);
        EXPECT_EQ(records[1], records[0]);
        if (*k.error == '\0') {
            EXPECT_EQ(verdicts[1], "");
            EXPECT_NE(records[1], "none");
        } else {
            EXPECT_EQ(verdicts[1].find(k.error), 0u) << verdicts[1];
            EXPECT_EQ(std::count(verdicts[1].begin(), verdicts[1].end(), '\n'), 1);
            EXPECT_EQ(records[1], "none");
        }
    }
}

// The kept record's place in the data folder holds a pipe: the check neither writes into it
// (which, with no reader, would hold the start up for good) nor takes anything from it, and
// the pipe stays.
TEST(BuildListCheck, AKeptRecordThatIsAPipeIsLeftAlone) {
    Checked c;
    fs::create_directories(c.Record().parent_path());
    ASSERT_EQ(::mkfifo(c.Record().c_str(), 0644), 0);
    // A reader from the start, so that a write into the pipe shows instead of blocking.
    const int reader = ::open(c.Record().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (int start = 0; start < 2; ++start) {
        EXPECT_EQ(Described(c.Check()), "");
        EXPECT_EQ(c.loaded, "A B C D");
    }
    char byte = 0;
    EXPECT_EQ(::read(reader, &byte, 1), 0) << "written into the pipe";
    ::close(reader);
    EXPECT_EQ(fs::symlink_status(c.Record()).type(), fs::file_type::fifo);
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
        const char* loaded;
    } cases[] = {
        {"as made", [](Checked&) {}, ""},
        {"content edited since",
         [](Checked& c) { c.Write("prefabs/P.json", R"({"name": "Other"})"); }, "A C"},
        {"the record of another program",
         [](Checked& c) {
             std::string text = TestSupport::ReadFile(c.Shipped());
             text[text.find("program ") + 8] ^= 1;
             std::ofstream(c.Shipped(), std::ios::binary) << text;
         },
         "A B C D"},
        {"a cut record",
         [](Checked& c) {
             const std::string text = TestSupport::ReadFile(c.Shipped());
             std::ofstream(c.Shipped(), std::ios::binary) << text.substr(0, text.size() - 5);
         },
         "A B C D"},
        {"the record and more, above the size of any record",
         [](Checked& c) {
             std::ofstream(c.Shipped(), std::ios::binary | std::ios::app)
                 << std::string(Engine::CheckRecord::kMaxBytes, '\n');
         },
         "A B C D"},
        {"a folder in its place",
         [](Checked& c) {
             fs::remove(c.Shipped());
             fs::create_directory(c.Shipped());
         },
         "A B C D"},
        {"a FIFO in its place",
         [](Checked& c) {
             fs::remove(c.Shipped());
             ASSERT_EQ(::mkfifo(c.Shipped().c_str(), 0644), 0);
         },
         "A B C D"},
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
        EXPECT_EQ(c.loaded, k.loaded);
        const bool recalled = *k.loaded == '\0';
        EXPECT_EQ(c.recalled, recalled);
        if (recalled) {
            EXPECT_EQ(c.recalledFrom, " (" + c.Shipped().string() + ")");
        }
        // Only a check that loaded a scene is remembered, and in the data folder.
        EXPECT_EQ(fs::exists(c.Record()), !recalled);
        EXPECT_EQ(fs::symlink_status(c.Shipped()).type(), before.type());
        if (fs::is_regular_file(before)) {
            EXPECT_EQ(TestSupport::ReadFile(c.Shipped()), text);
        }
    }
}

// A record sealed in one package with its content (the web page's data file) is taken on
// the program's identity and project.json alone, since nothing can change the content it
// came with; a record of other code, or one that is not a whole record, still means the
// full check, and a scene the record leaves out is loaded.
TEST(BuildListCheck, ASealedRecordIsTakenOnlyForThisProgram) {
    const struct {
        const char* name;
        std::function<void(std::string&)> change;
        const char* loaded;
    } cases[] = {
        {"as made", [](std::string&) {}, ""},
        {"another program's", [](std::string& text) { text[text.find("program ") + 8] ^= 1; },
         "A B C D"},
        {"cut", [](std::string& text) { text.resize(text.size() - 2); }, "A B C D"},
        {"a digest that is not one",
         [](std::string& text) { text[text.find("project ") + 8] = 'x'; }, "A B C D"},
        {"more after it", [](std::string& text) { text += "content 0\n"; }, "A B C D"},
        {"the changed scene left out",
         [](std::string& text) {
             auto record = Engine::ParseCheckRecord(text);
             ASSERT_TRUE(record);
             record->inputs.erase(1);
             text = Engine::FormatCheckRecord(*record);
         },
         "B"},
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
        EXPECT_EQ(c.loaded, k.loaded);
        EXPECT_EQ(c.recalled, *k.loaded == '\0');
        EXPECT_EQ(errors.size(), *k.loaded == '\0' ? 0u : 1u) << Described(errors);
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
            // Every scene passed, having read its own file alone.
            Engine::CheckRecord record;
            record.program = *Engine::ProgramIdentity();
            record.project =
                Engine::BytesDigest::Of(TestSupport::ReadFile(c.Content() / "project.json"));
            record.scenes = 4;
            for (const char* scene : {"A", "B", "C", "D"}) {
                const std::string file = std::string("scenes/") + scene + ".json";
                record.inputs[record.inputs.size()] = {
                    {file, Engine::NotedRead::Kind::Read,
                     Engine::BytesDigest::Of(TestSupport::ReadFile(c.Content() / file))}};
            }
            std::ofstream(c.Shipped(), std::ios::binary) << Engine::FormatCheckRecord(record);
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
