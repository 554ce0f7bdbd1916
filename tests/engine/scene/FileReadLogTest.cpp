#include "engine/scene/FileReadLog.h"
#include "engine/scene/BytesDigest.h"
#include "engine/scene/Project.h"
#include "engine/scene/RegularFile.h"
#include "tests/support/TestRuntime.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace Engine {
void PrintTo(const NotedRead& read, std::ostream* out) {
    *out << "{" << read.path << ", kind " << static_cast<int>(read.kind) << ", " << read.digest
         << "}";
}
} // namespace Engine

namespace {

namespace fs = std::filesystem;
using Kind = Engine::NotedRead::Kind;

std::string Key(const fs::path& path) {
    return path.lexically_normal().string();
}

// What each kind of look notes: the bytes' digest for a file read whole, "missing" for no
// file, and a mark that nothing can be told for a read that failed or a file that held
// different bytes at two reads; a path read many times is noted once.
TEST(FileReadLog, EachLookIsNotedWithWhatItFound) {
    const struct {
        const char* name;
        std::function<void(const TestSupport::TempDir&)> reads; // of dir/"f"
        Kind kind;
        const char* bytes; // when Read
    } cases[] = {
        {"a file",
         [](const TestSupport::TempDir& dir) {
             dir.Write("f", "abc");
             Engine::ReadRegularFile(dir.Path() / "f", 100);
         },
         Kind::Read, "abc"},
        {"a file read three times, by two spellings of its path",
         [](const TestSupport::TempDir& dir) {
             dir.Write("f", "abc");
             Engine::ReadRegularFile(dir.Path() / "f", 100);
             Engine::ReadRegularFile(dir.Path() / "./f", 100);
             Engine::ReadRegularFile(dir.Path() / "f", 100);
         },
         Kind::Read, "abc"},
        {"no file",
         [](const TestSupport::TempDir& dir) { Engine::ReadRegularFile(dir.Path() / "f", 100); },
         Kind::Missing, ""},
        {"a folder",
         [](const TestSupport::TempDir& dir) {
             fs::create_directory(dir.Path() / "f");
             Engine::ReadRegularFile(dir.Path() / "f", 100);
         },
         Kind::Unknown, ""},
        {"a file above the limit",
         [](const TestSupport::TempDir& dir) {
             dir.Write("f", "abcdef");
             Engine::ReadRegularFile(dir.Path() / "f", 5);
         },
         Kind::Unknown, ""},
        {"a file changed between two reads",
         [](const TestSupport::TempDir& dir) {
             dir.Write("f", "abc");
             Engine::ReadRegularFile(dir.Path() / "f", 100);
             dir.Write("f", "abd");
             Engine::ReadRegularFile(dir.Path() / "f", 100);
             dir.Write("f", "abc");
             Engine::ReadRegularFile(dir.Path() / "f", 100);
         },
         Kind::Unknown, ""},
        {"a file that appeared between two looks",
         [](const TestSupport::TempDir& dir) {
             Engine::ReadRegularFile(dir.Path() / "f", 100);
             dir.Write("f", "abc");
             Engine::ReadRegularFile(dir.Path() / "f", 100);
         },
         Kind::Unknown, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TestSupport::TempDir dir;
        Engine::FileReadLog log;
        k.reads(dir);
        const std::vector<Engine::NotedRead> expected{
            {Key(dir.Path() / "f"), k.kind,
             k.kind == Kind::Read ? Engine::BytesDigest::Of(k.bytes) : 0}};
        EXPECT_EQ(log.Take(), expected);
        EXPECT_TRUE(log.Take().empty()); // taken
    }
}

// Only the innermost open log notes, and only while it is open; a cache's reuse is noted as
// the read it made its entry from, when that read was in the log.
TEST(FileReadLog, TheInnermostOpenLogNotesReadsAndReuses) {
    TestSupport::TempDir dir;
    dir.Write("a", "one");
    dir.Write("b", "two");
    const fs::path a = dir.Path() / "a";
    const fs::path b = dir.Path() / "b";
    Engine::ReadRegularFile(a, 100); // no log open
    Engine::FileReadLog outer;
    EXPECT_TRUE(outer.Take().empty());
    Engine::ReadRegularFile(a, 100);
    {
        Engine::FileReadLog inner;
        Engine::ReadRegularFile(b, 100);
        Engine::FileReadLog::Reused(a); // read before this log opened
        EXPECT_EQ(inner.Take(), (std::vector<Engine::NotedRead>{
                                    {Key(a), Kind::Unknown, 0},
                                    {Key(b), Kind::Read, Engine::BytesDigest::Of("two")}}));
    }
    const std::vector<Engine::NotedRead> readA{
        {Key(a), Kind::Read, Engine::BytesDigest::Of("one")}};
    EXPECT_EQ(outer.Take(), readA);
    // Changed since, but what the cache hands out was made from the bytes read then.
    dir.Write("a", "changed");
    Engine::FileReadLog::Reused(a);
    EXPECT_EQ(outer.Take(), readA);
}

// A name the path check refuses leaves a mark, so that what was looked for cannot be
// taken as unchanged later.
TEST(FileReadLog, ANameThatCannotBeResolvedIsNoted) {
    TestSupport::TempDir dir;
    dir.Write("content/project.json", R"({"scenes": ["A.json"]})");
    dir.Write("content/A.json", R"({"objects": []})");
    const Engine::Project project = Engine::Project::Load(dir.Path() / "content");
    Engine::FileReadLog log;
    EXPECT_THROW(project.Resolve("../outside.json", "scene.json", "/x"), Engine::ContentException);
    const auto reads = log.Take();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].kind, Kind::Unknown);
}

} // namespace
