#include "engine/store/SettingsStore.h"
#include "engine/core/Log.h"
#include "tests/support/TestRuntime.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using Engine::FileOps;
using Engine::SettingsStore;

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Real file operations that "crash" at one chosen point: the process stops there, so
// nothing after it happens.
class CrashingOps : public FileOps {
public:
    enum class At { None, MidTempWrite, BeforeRename, BeforeDirSync };
    explicit CrashingOps(At where) : at(where) {}
    bool WriteFile(const std::filesystem::path& p, std::string_view bytes) override {
        ++writes;
        if (at == At::MidTempWrite) {
            std::ofstream(p, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
            return false;
        }
        return FileOps::WriteFile(p, bytes);
    }
    bool Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        return at == At::BeforeRename ? false : FileOps::Rename(from, to);
    }
    bool SyncDirectory(const std::filesystem::path& dir) override {
        return at == At::BeforeDirSync ? false : FileOps::SyncDirectory(dir);
    }
    int writes = 0;
    At at;
};

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Log::AddSink(log); }
    void TearDown() override { Engine::Log::RemoveSink(log); }
    std::filesystem::path File() const { return dir.Path() / "settings.json"; }
    TestSupport::TempDir dir;
    std::shared_ptr<Engine::MemorySink> log = std::make_shared<Engine::MemorySink>();
};

TEST_F(SettingsStoreTest, RoundTripOfEveryKind) {
    {
        SettingsStore store(File());
        EXPECT_FALSE(store.HasKey("LevelId"));
        EXPECT_EQ(store.GetInt("LevelId", 1), 1);
        store.SetInt("LevelId", 7);
        store.SetInt("Gold", -3);
        store.SetFloat("Volume", 0.35f);
        store.SetString("Name", "Zoë \"the\" runner\n");
        store.SetInt("Kind", 1);
        store.SetString("Kind", "now a string"); // a key has one type
        EXPECT_TRUE(store.FlushIfDirty());
    }
    SettingsStore again(File());
    EXPECT_EQ(again.GetInt("LevelId"), 7);
    EXPECT_EQ(again.GetInt("Gold"), -3);
    EXPECT_FLOAT_EQ(again.GetFloat("Volume"), 0.35f);
    EXPECT_EQ(again.GetString("Name"), "Zoë \"the\" runner\n");
    EXPECT_EQ(again.GetString("Kind"), "now a string");
    EXPECT_EQ(again.GetInt("Kind", 42), 42); // asked with the wrong type: the default
    EXPECT_FALSE(again.Dirty());
    EXPECT_FALSE(again.LoadProblem());
}

TEST_F(SettingsStoreTest, NothingIsWrittenWithoutChanges) {
    auto ops = std::make_shared<CrashingOps>(CrashingOps::At::None);
    SettingsStore store(File(), ops);
    EXPECT_TRUE(store.FlushIfDirty());
    EXPECT_EQ(ops->writes, 0);
    EXPECT_FALSE(std::filesystem::exists(File()));
    store.SetInt("a", 1);
    store.FlushIfDirty();
    store.FlushIfDirty();
    EXPECT_EQ(ops->writes, 1);
}

TEST_F(SettingsStoreTest, AnInterruptedWriteLeavesTheOldOrTheNewFile) {
    for (auto at : {CrashingOps::At::MidTempWrite, CrashingOps::At::BeforeRename,
                    CrashingOps::At::BeforeDirSync}) {
        SCOPED_TRACE(static_cast<int>(at));
        std::filesystem::remove(File());
        {
            SettingsStore old(File());
            old.SetInt("LevelId", 1);
            ASSERT_TRUE(old.FlushIfDirty());
        }
        const std::string before = ReadAll(File());
        {
            SettingsStore store(File(), std::make_shared<CrashingOps>(at));
            store.SetInt("LevelId", 2);
            store.FlushIfDirty(); // the "crash"
        }
        SettingsStore after(File());
        EXPECT_FALSE(after.LoadProblem());
        const int id = after.GetInt("LevelId");
        EXPECT_TRUE(id == 1 || id == 2);
        if (id == 1) {
            EXPECT_EQ(ReadAll(File()), before);
        }
        // Only a crash after the rename may show the new value.
        EXPECT_EQ(id == 2, at == CrashingOps::At::BeforeDirSync);
    }
}

TEST_F(SettingsStoreTest, AFailedFlushStaysDirtyAndIsTriedAgain) {
    auto ops = std::make_shared<CrashingOps>(CrashingOps::At::BeforeRename);
    SettingsStore store(File(), ops);
    store.SetInt("Gold", 5);
    EXPECT_FALSE(store.FlushIfDirty());
    EXPECT_TRUE(store.Dirty());
    ASSERT_FALSE(log->entries.empty());
    EXPECT_EQ(log->entries.back().message.rfind(
                  "Settings not saved: cannot replace " + File().string(), 0),
              0u);
    ops->at = CrashingOps::At::None;
    EXPECT_TRUE(store.FlushIfDirty());
    EXPECT_FALSE(store.Dirty());
    EXPECT_EQ(SettingsStore(File()).GetInt("Gold"), 5);
}

TEST_F(SettingsStoreTest, AnUnreadableFileIsKeptAsideAndReported) {
    const std::string bad = "{\"ints\": {\"LevelId\": 3,}";
    std::ofstream(File(), std::ios::binary) << bad;
    std::ofstream(dir.Path() / "settings.json.unreadable", std::ios::binary) << "older";
    {
        SettingsStore store(File());
        ASSERT_TRUE(store.LoadProblem());
        EXPECT_NE(store.LoadProblem()->find("settings.json.unreadable.1"), std::string::npos);
        EXPECT_EQ(store.GetInt("LevelId", 1), 1);
        ASSERT_FALSE(log->entries.empty());
        EXPECT_EQ(log->entries.back().level, Engine::LogLevel::Error);
        store.SetInt("LevelId", 4);
        EXPECT_TRUE(store.FlushIfDirty());
    }
    EXPECT_EQ(ReadAll(dir.Path() / "settings.json.unreadable.1"), bad); // byte for byte
    EXPECT_EQ(ReadAll(dir.Path() / "settings.json.unreadable"), "older");
    EXPECT_EQ(SettingsStore(File()).GetInt("LevelId"), 4);

    // Valid JSON of the wrong shape counts as unreadable too.
    std::ofstream(File(), std::ios::binary) << R"({"ints": {"LevelId": "four"}})";
    SettingsStore wrong(File());
    ASSERT_TRUE(wrong.LoadProblem());
    EXPECT_NE(wrong.LoadProblem()->find("wrong type"), std::string::npos);
}

TEST_F(SettingsStoreTest, ABadFileThatCannotBeMovedIsNeverOverwritten) {
    class NoRename : public FileOps {
        bool Rename(const std::filesystem::path&, const std::filesystem::path&) override {
            return false;
        }
    };
    std::ofstream(File(), std::ios::binary) << "not json";
    SettingsStore store(File(), std::make_shared<NoRename>());
    ASSERT_TRUE(store.LoadProblem());
    store.SetInt("LevelId", 2);
    EXPECT_FALSE(store.FlushIfDirty());
    EXPECT_EQ(ReadAll(File()), "not json");
}

TEST_F(SettingsStoreTest, ALeftoverTemporaryFileIsIgnored) {
    {
        SettingsStore store(File());
        store.SetInt("LevelId", 5);
        store.FlushIfDirty();
    }
    std::ofstream(dir.Path() / "settings.json.tmp", std::ios::binary) << "{\"ints\": {\"Level";
    SettingsStore store(File());
    EXPECT_EQ(store.GetInt("LevelId"), 5);
    EXPECT_FALSE(store.LoadProblem());
}

} // namespace
