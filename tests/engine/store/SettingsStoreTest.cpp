/*
 * Checks SettingsStore, which keeps ints, floats and strings by key in memory and writes them to
 * one JSON file when FlushIfDirty finds a change. A write goes to a temporary file, then a rename
 * puts that in place, then the folder is synced; the store does this through a FileOps object,
 * which the tests replace to fail or crash at a chosen step. A second store opened on the same
 * path shows what reached the disk. While one store holds a folder another can read but not write
 * there, so many tests end the first in an inner block. Problems are reported in the log, which
 * the fixture captures and counts.
 */
#include "engine/store/SettingsStore.h"
#include "engine/core/Log.h"
#include "tests/support/TestRuntime.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Engine::FileOps;
using Engine::SettingsStore;

// Replaces the file directly, without the store's temporary file, to plant content for a test. The
// stream is closed at the end of the statement, so the bytes can be read on return.
void WriteAll(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Temporary files of the store ("settings.json.tmp...") in the folder.
int TempFiles(const fs::path& folder) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. It also counts names with more behind them, such as settings.json.tmp.123.0.
        n += entry.path().filename().string().rfind("settings.json.tmp", 0) == 0 ? 1 : 0;
    }
    return n;
}

// What a store holds for the given keys, as text: "i:5", "f:<bits>", "s:text", or absent.
using State = std::map<std::string, std::string>;

// Finds each key's type by asking twice with different defaults. A getter of the wrong type
// returns the default, so the answers differ; the right one returns the stored value both times.
// An int 5 gives 5 and 5 from GetInt, whereas a string gives 1 and 2 there and is recognised by
// GetString. What is neither must be a float.
State Snapshot(const SettingsStore& store, const std::set<std::string>& keys) {
    State out;
    for (const auto& k : keys) {
        if (!store.HasKey(k)) {
            continue;
        }
        if (store.GetInt(k, 1) == store.GetInt(k, 2)) {
            out[k] = "i:" + std::to_string(store.GetInt(k));
        } else if (store.GetString(k, "a") == store.GetString(k, "b")) {
            out[k] = "s:" + store.GetString(k);
        } else {
            // The bits are kept rather than the number, so that 0 and -0 count as different
            // states.
            out[k] = "f:" + std::to_string(std::bit_cast<std::uint32_t>(store.GetFloat(k)));
        }
    }
    return out;
}

// Real file operations, counted, with a switch to fail at one chosen point of the write.
// A failure either returns false with errno set (a failing disk) or throws Crash (the
// process dies there: nothing after it runs, the store object is abandoned).
struct Crash {};

// Sits between the store and the disk. Each override counts the call, then either passes it on to
// the real operation or fails before or after it, as the chosen step says. A test can change that
// step between two flushes, since it shares the object with the store.
class FaultyOps : public FileOps {
public:
    enum class At {
        None,
        TempWrite,     // inside the temporary file's write, after `partialBytes` bytes
        BeforeRename,  // the temporary file is complete, the rename has not happened
        AfterRename,   // the rename happened, the folder was not synced
        BeforeDirSync, // same state as AfterRename, failing in the sync call itself
        AfterDirSync,  // everything done, the store had no chance to mark itself clean
    };
    // With None, all three operations behave as the real ones and are merely counted.
    At at = At::None;
    bool throws = true;
    // Used for TempWrite only. A number beyond the length of the text means the whole text.
    size_t partialBytes = 0;
    int err = EIO;

    // Counted before any failure, so these are attempts and not successes.
    int writes = 0, renames = 0, syncs = 0;
    std::string lastBytes; // what the store asked to write

    bool WriteFile(const fs::path& p, std::string_view bytes) override {
        ++writes;
        // Kept before the failure, so a test can look at the full text even when only a part of it
        // was written.
        lastBytes = bytes;
        if (at == At::TempWrite) {
            // Part of the bytes reach the file, then the write stops.
            const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Cut to the length of the text, so the write cannot read past its end.
            const size_t n = std::min(partialBytes, bytes.size());
            EXPECT_EQ(::write(fd, bytes.data(), n), static_cast<ssize_t>(n));
            ::close(fd);
            // The file is closed before this, so closing cannot replace the errno that Fail sets.
            return Fail();
        }
        return FileOps::WriteFile(p, bytes);
    }
    // The store also uses this to move an unreadable file aside, so the count is not of finished
    // writes alone.
    bool Rename(const fs::path& from, const fs::path& to) override {
        ++renames;
        if (at == At::BeforeRename) {
            return Fail();
        }
        // For AfterRename the file really is in its new place although the caller is told of a
        // failure.
        const bool ok = FileOps::Rename(from, to);
        if (at == At::AfterRename) {
            return Fail();
        }
        return ok;
    }
    // Fails on either side of the real sync. In both cases the rename has been done, so the new
    // file is already in place.
    bool SyncDirectory(const fs::path& dir) override {
        ++syncs;
        if (at == At::BeforeDirSync) {
            return Fail();
        }
        const bool ok = FileOps::SyncDirectory(dir);
        if (at == At::AfterDirSync) {
            return Fail();
        }
        return ok;
    }
    // Zero proves that the store touched the disk through none of these operations.
    int Calls() const { return writes + renames + syncs; }

private:
    // The one place where a failure takes its form: a Crash that leaves the store's code at once,
    // or false with errno set, which the store must handle.
    bool Fail() {
        if (throws) {
            throw Crash{};
        }
        errno = err;
        return false;
    }
};

// Gives each test an empty folder and a log sink of its own. The sink is removed at the end, so
// messages of one test do not reach the next.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Log::AddSink(log); }
    void TearDown() override { Engine::Log::RemoveSink(log); }
    fs::path File() const { return dir.Path() / "settings.json"; }
    // Counts from the start of the test, so a test that loops has to note the count first and
    // compare the difference.
    int Errors() const {
        int n = 0;
        for (const auto& e : log->entries) {
            n += e.level == Engine::LogLevel::Error ? 1 : 0;
        }
        return n;
    }
    // Searches from the newest entry back. The result points into the sink's list and is null when
    // there is no error.
    const Engine::LogEntry* LastError() const {
        for (auto it = log->entries.rbegin(); it != log->entries.rend(); ++it) {
            if (it->level == Engine::LogLevel::Error) {
                return &*it;
            }
        }
        return nullptr;
    }
    // The last error's message; "" when there is none.
    std::string LastErrorMessage() const {
        const Engine::LogEntry* e = LastError();
        return e != nullptr ? e->message : std::string();
    }
    TestSupport::TempDir dir;
    std::shared_ptr<Engine::MemorySink> log = std::make_shared<Engine::MemorySink>();
};

// ---- values and the file format ----

TEST_F(SettingsStoreTest, RoundTripOfEveryKind) {
    // Mixes characters that JSON has to escape, such as quotes, backslashes and control
    // characters, with others of several bytes.
    const std::string unicode = "Zoë \"the\" runner \\ 🏃 日本語\n\ttab \x01 end";
    // The length is given because the string would otherwise end at the NUL and hold just "a".
    const std::string withNul("a\0b", 3);
    {
        // This store ends with the block, so the next one can know the values only from the file.
        SettingsStore store(File());
        EXPECT_FALSE(store.LoadProblem());
        EXPECT_FALSE(store.HasKey("LevelId"));
        EXPECT_EQ(store.GetInt("LevelId", 1), 1);
        store.SetInt("LevelId", 7);
        store.SetInt("Gold", -3);
        store.SetInt("Max", std::numeric_limits<int>::max());
        store.SetInt("Min", std::numeric_limits<int>::min());
        store.SetFloat("Volume", 0.35f);
        store.SetFloat("Tiny", -1.5e-7f);
        store.SetFloat("Huge", 3.0e38f);
        store.SetFloat("Whole", 3.0f);
        store.SetFloat("NegZero", -0.0f);
        store.SetFloat("Denormal", std::numeric_limits<float>::denorm_min());
        store.SetString("Name", unicode);
        store.SetString("Empty", "");
        store.SetString("Nul", withNul);
        store.SetString("Schlüssel \"mit\" Anführung", "key with unicode and quotes");
        EXPECT_TRUE(store.Dirty());
        EXPECT_TRUE(store.FlushIfDirty());
        EXPECT_FALSE(store.Dirty());
    }
    SettingsStore again(File());
    EXPECT_FALSE(again.LoadProblem());
    EXPECT_FALSE(again.Dirty());
    EXPECT_EQ(again.GetInt("LevelId"), 7);
    EXPECT_EQ(again.GetInt("Gold"), -3);
    EXPECT_EQ(again.GetInt("Max"), std::numeric_limits<int>::max());
    EXPECT_EQ(again.GetInt("Min"), std::numeric_limits<int>::min());
    EXPECT_EQ(again.GetFloat("Volume"), 0.35f); // exactly, not nearly
    EXPECT_EQ(again.GetFloat("Tiny"), -1.5e-7f);
    EXPECT_EQ(again.GetFloat("Huge"), 3.0e38f);
    EXPECT_EQ(again.GetFloat("Whole"), 3.0f);
    // 0 and -0 compare equal, so the sign is tested instead. The default is positive, so a missing
    // key fails too.
    EXPECT_TRUE(std::signbit(again.GetFloat("NegZero", 1)));
    EXPECT_EQ(again.GetFloat("Denormal"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(again.GetString("Name"), unicode);
    EXPECT_TRUE(again.HasKey("Empty"));
    // With this default, a stored empty string can be told from a missing key.
    EXPECT_EQ(again.GetString("Empty", "default"), "");
    EXPECT_EQ(again.GetString("Nul"), withNul);
    EXPECT_EQ(again.GetString("Schlüssel \"mit\" Anführung"), "key with unicode and quotes");
}

TEST_F(SettingsStoreTest, EveryFloatComesBackBitForBit) {
    // A fixed seed gives the same values in each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    std::vector<float> values;
    while (values.size() < 3000) {
        // Random bits, not random numbers: this reaches very small and very large values of both
        // signs. One exponent in 256 stands for infinity or NaN, which the store refuses, so few
        // draws are dropped.
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        if (std::isfinite(f)) {
            values.push_back(f);
        }
    }
    {
        SettingsStore store(File());
        for (size_t i = 0; i < values.size(); ++i) {
            store.SetFloat("f" + std::to_string(i), values[i]);
        }
        ASSERT_TRUE(store.FlushIfDirty());
    }
    SettingsStore again(File());
    ASSERT_FALSE(again.LoadProblem());
    for (size_t i = 0; i < values.size(); ++i) {
        // Compares bits, as == would take 0 for -0. An assertion stops at the first difference, so
        // one fault does not print thousands of lines.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(again.GetFloat("f" + std::to_string(i))),
                  std::bit_cast<std::uint32_t>(values[i]))
            << values[i];
    }
}

TEST_F(SettingsStoreTest, TheFileIsPrettyPrintedWithSortedKeys) {
    // The keys are set out of order, and the file must still list LevelId after Coins. One state
    // then gives one text, which the crash test relies on when it compares bytes.
    SettingsStore store(File());
    store.SetInt("LevelId", 2);
    store.SetInt("Coins", 10);
    store.SetFloat("Volume", 0.35f);
    store.SetString("Name", "Zoë \"Q\"");
    ASSERT_TRUE(store.FlushIfDirty());
    // The whole text is compared, down to the last line break. 0.35f must appear as 0.35 and not
    // as the digits of its double, 0.3499999940395355.
    EXPECT_EQ(TestSupport::ReadFile(File()), R"({
  "floats": {
    "Volume": 0.35
  },
  "ints": {
    "Coins": 10,
    "LevelId": 2
  },
  "strings": {
    "Name": "Zoë \"Q\""
  }
}
)");
    // An emptied store still writes its three sections.
    store.DeleteAll();
    ASSERT_TRUE(store.FlushIfDirty());
    EXPECT_EQ(TestSupport::ReadFile(File()),
              "{\n  \"floats\": {},\n  \"ints\": {},\n  \"strings\": {}\n}\n");
}

TEST_F(SettingsStoreTest, AKeyHasOneType) {
    SettingsStore store(File());
    store.SetInt("Kind", 1);
    store.SetFloat("Kind", 2.5f); // replaces the int
    // The int is gone once the float is set, so the default comes back; 2.5 is not converted to 2.
    EXPECT_EQ(store.GetInt("Kind", 42), 42);
    EXPECT_EQ(store.GetFloat("Kind"), 2.5f);
    EXPECT_EQ(store.GetString("Kind", "none"), "none");
    store.SetString("Kind", "now a string");
    EXPECT_EQ(store.GetFloat("Kind", -1), -1);
    EXPECT_EQ(store.GetString("Kind"), "now a string");
    ASSERT_TRUE(store.FlushIfDirty());
    const std::string text = TestSupport::ReadFile(File());
    // The first and the last place are the same only if the key occurs once. A missing key would
    // pass here too, which the reload below rules out.
    EXPECT_EQ(text.find("\"Kind\""), text.rfind("\"Kind\"")); // written once, as a string
    SettingsStore again(File());
    EXPECT_EQ(again.GetString("Kind"), "now a string");
    EXPECT_EQ(again.GetInt("Kind", 7), 7);
    EXPECT_EQ(again.GetInt("Missing", 9), 9);
    EXPECT_EQ(again.GetString("Missing", "d"), "d");
}

TEST_F(SettingsStoreTest, DeletingKeys) {
    {
        SettingsStore store(File());
        store.SetInt("a", 1);
        store.SetInt("b", 2);
        store.SetString("c", "3");
        ASSERT_TRUE(store.FlushIfDirty());
        // Removing a key that is not there changes nothing, so it must not cause a write.
        store.DeleteKey("missing");
        EXPECT_FALSE(store.Dirty());
        store.DeleteKey("a");
        EXPECT_TRUE(store.Dirty());
        EXPECT_FALSE(store.HasKey("a"));
        ASSERT_TRUE(store.FlushIfDirty());
    }
    {
        // Opened anew, so the deletion is seen to have reached the file.
        SettingsStore store(File());
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_EQ(store.GetInt("b"), 2);
        store.DeleteAll();
        EXPECT_TRUE(store.Dirty());
        EXPECT_FALSE(store.HasKey("b"));
        EXPECT_FALSE(store.HasKey("c"));
        ASSERT_TRUE(store.FlushIfDirty());
        store.DeleteAll(); // already empty
        EXPECT_FALSE(store.Dirty());
    }
    // After DeleteAll the file holds empty sections, and that must load without a problem.
    SettingsStore store(File());
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_FALSE(store.HasKey("c"));
    EXPECT_FALSE(store.LoadProblem());
}

TEST_F(SettingsStoreTest, ValuesJsonCannotCarryAreRefused) {
    SettingsStore store(File());
    store.SetFloat("Nan", std::numeric_limits<float>::quiet_NaN());
    store.SetFloat("Inf", std::numeric_limits<float>::infinity());
    store.SetFloat("MinusInf", -std::numeric_limits<float>::infinity());
    const std::string invalid[] = {
        "\xC0\x80",         // overlong NUL
        "\xED\xA0\x80",     // a surrogate
        "\xF5\x80\x80\x80", // above U+10FFFF
        "\xE2\x82",         // cut short
        "\x80",             // a lone continuation byte
        "ok \xFF",
    };
    // Each text is tried as a value and as a key, since either would put invalid UTF-8 into the
    // file.
    for (const auto& bad : invalid) {
        store.SetString("s", bad);
        store.SetInt(bad, 1);
    }
    EXPECT_FALSE(store.HasKey("Nan"));
    EXPECT_FALSE(store.HasKey("Inf"));
    EXPECT_FALSE(store.HasKey("MinusInf"));
    EXPECT_FALSE(store.HasKey("s"));
    // A refused value must leave the store as it was, with nothing to write.
    EXPECT_FALSE(store.Dirty());
    // One error for each refusal: 3 floats, and 6 texts used twice, make 15.
    EXPECT_EQ(Errors(), 3 + 2 * static_cast<int>(std::size(invalid)));
    EXPECT_TRUE(Contains(LastErrorMessage(), "\\xFF")); // the bad byte is named, escaped

    // The edges of valid UTF-8 are stored and come back.
    const std::string valid[] = {"\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xF0\x90\x80\x80",
                                 "\xED\x9F\xBF", "\xC2\x80"};
    // Each text serves as its own key, so both places are tested at once.
    for (size_t i = 0; i < std::size(valid); ++i) {
        store.SetString(valid[i], valid[i]);
    }
    ASSERT_TRUE(store.FlushIfDirty());
    SettingsStore again(File());
    ASSERT_FALSE(again.LoadProblem());
    for (const auto& v : valid) {
        EXPECT_EQ(again.GetString(v), v);
    }
}

TEST_F(SettingsStoreTest, TheFolderIsCreated) {
    const fs::path file = dir.Path() / "a" / "b" / "settings.json";
    SettingsStore store(file);
    // The folders exist as soon as the store is opened, before anything is saved.
    EXPECT_TRUE(fs::is_directory(file.parent_path()));
    EXPECT_EQ(store.File(), file);
    store.SetInt("LevelId", 3);
    ASSERT_TRUE(store.FlushIfDirty());
    EXPECT_EQ(SettingsStore(file).GetInt("LevelId"), 3);
}

TEST_F(SettingsStoreTest, AnEmptyPathKeepsSettingsInMemory) {
    auto ops = std::make_shared<FaultyOps>();
    // With no path there is nowhere to write, so a flush succeeds without calling any file
    // operation.
    SettingsStore store({}, ops);
    store.SetInt("LevelId", 3);
    EXPECT_TRUE(store.FlushIfDirty());
    EXPECT_EQ(store.GetInt("LevelId"), 3);
    EXPECT_EQ(ops->Calls(), 0);
}

// ---- when it writes ----

TEST_F(SettingsStoreTest, NothingIsWrittenWithoutChanges) {
    auto ops = std::make_shared<FaultyOps>();
    {
        SettingsStore store(File(), ops);
        EXPECT_FALSE(store.Dirty());
        EXPECT_TRUE(store.FlushIfDirty());
        // Opening a store and flushing it without a change leaves no trace on disk.
        EXPECT_EQ(ops->Calls(), 0);
        EXPECT_FALSE(fs::exists(File()));
        store.SetInt("a", 1);
        store.SetFloat("f", 0.0f);
        EXPECT_TRUE(store.FlushIfDirty());
        EXPECT_EQ(ops->writes, 1);
        EXPECT_EQ(ops->renames, 1);
        EXPECT_EQ(ops->syncs, 1);
        EXPECT_TRUE(store.FlushIfDirty());
        EXPECT_TRUE(store.FlushIfDirty());
        // Still the one write, one rename and one sync of the first flush; the two flushes after
        // it did nothing.
        EXPECT_EQ(ops->Calls(), 3);
        // Setting what is already there is no change.
        store.SetInt("a", 1);
        EXPECT_FALSE(store.Dirty());
        EXPECT_TRUE(store.FlushIfDirty());
        EXPECT_EQ(ops->Calls(), 3);
        // -0 is written differently from 0, so it is a change.
        store.SetFloat("f", -0.0f);
        EXPECT_TRUE(store.Dirty());
        EXPECT_TRUE(store.FlushIfDirty());
        EXPECT_EQ(ops->writes, 2);
    }
    // Opening an existing file writes nothing either.
    const auto before = fs::last_write_time(File());
    // The same counters go on with the second store, so the numbers below include the first one's
    // two writes.
    SettingsStore store(File(), ops);
    EXPECT_TRUE(store.FlushIfDirty());
    EXPECT_EQ(ops->writes, 2);
    EXPECT_EQ(ops->renames, 2);
    EXPECT_EQ(fs::last_write_time(File()), before);
    EXPECT_EQ(TempFiles(dir.Path()), 0);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(SettingsStoreTest, AFailedFlushStaysDirtyAndSucceedsOnTheNextCall) {
    // One failure before each of the three operations is complete. With BeforeDirSync the new file
    // is already in place, yet the store must stay dirty, because it was told that the sync
    // failed.
    for (auto at :
         {FaultyOps::At::TempWrite, FaultyOps::At::BeforeRename, FaultyOps::At::BeforeDirSync}) {
        SCOPED_TRACE(static_cast<int>(at));
        // Each round starts without a file. The log is not emptied between rounds, which is why
        // the errors are counted from errorsBefore.
        fs::remove(File());
        auto ops = std::make_shared<FaultyOps>();
        ops->at = at;
        ops->throws = false;
        ops->err = ENOSPC;
        ops->partialBytes = 5;
        SettingsStore store(File(), ops);
        store.SetInt("Gold", 5);
        const int errorsBefore = Errors();
        EXPECT_FALSE(store.FlushIfDirty());
        EXPECT_TRUE(store.Dirty());
        ASSERT_EQ(Errors(), errorsBefore + 1);
        EXPECT_TRUE(Contains(LastErrorMessage(), File().string()));
        EXPECT_TRUE(Contains(LastErrorMessage(), std::strerror(ENOSPC)));
        // Still failing for the same reason: tried again, not reported again at once.
        EXPECT_FALSE(store.FlushIfDirty());
        EXPECT_EQ(Errors(), errorsBefore + 1);
        // The second attempt starts from the temporary file again, even where only the sync had
        // failed.
        EXPECT_EQ(ops->writes, 2);

        // The store shares this object, so its next flush already uses the working operations.
        ops->at = FaultyOps::At::None;
        store.SetInt("Silver", 6); // a change made meanwhile goes out with the rest
        EXPECT_TRUE(store.FlushIfDirty());
        EXPECT_FALSE(store.Dirty());
        EXPECT_EQ(Errors(), errorsBefore + 1);
        // The recovery is logged, but not as an error: the count above has not moved.
        EXPECT_TRUE(Contains(log->entries.back().message, "again, after 2 failed attempts"))
            << log->entries.back().message;
        // Neither the failed attempts nor the successful one may leave a temporary file behind.
        EXPECT_EQ(TempFiles(dir.Path()), 0);
        SettingsStore again(File());
        EXPECT_EQ(again.GetInt("Gold"), 5);
        EXPECT_EQ(again.GetInt("Silver"), 6);
    }
}

TEST_F(SettingsStoreTest, AFailureWithoutErrnoSaysTheReasonIsUnknown) {
    // Fails without setting errno. The message must then not blame whatever error an earlier call
    // left there. The override can be private because the store calls it through FileOps.
    class Refuses : public FileOps {
        bool WriteFile(const fs::path&, std::string_view) override { return false; }
    };
    SettingsStore store(File(), std::make_shared<Refuses>());
    store.SetInt("a", 1);
    EXPECT_FALSE(store.FlushIfDirty());
    ASSERT_NE(LastError(), nullptr);
    EXPECT_TRUE(Contains(LastErrorMessage(), "unknown reason")) << LastErrorMessage();
}

// ---- crash safety ----

// Crashes at every step of a write in turn, from an existing file and from no file at
// all, and checks that a fresh store with real operations then reads exactly the old or
// exactly the new state, and the file is byte for byte one of the two.
TEST_F(SettingsStoreTest, AWriteInterruptedAnywhereLeavesTheOldOrTheNewFile) {
    // The keys of both states together, so that a snapshot shows what was added, removed or
    // changed: Name exists only in the new state, Gone only in the old one, and Kind changes its
    // type.
    const std::set<std::string> keys = {"LevelId", "Volume", "Name", "Gone", "Kind"};
    const auto makeOld = [](SettingsStore& s) {
        s.SetInt("LevelId", 1);
        s.SetFloat("Volume", 0.5f);
        s.SetString("Gone", "deleted in the new state");
        s.SetInt("Kind", 3);
    };
    // Applied on top of the old state, or to an empty store when there was no old file; deleting
    // Gone then does nothing.
    const auto makeNew = [](SettingsStore& s) {
        s.SetInt("LevelId", 2);
        s.SetFloat("Volume", 0.25f);
        s.SetString("Name", "Zoë \"new\"");
        s.DeleteKey("Gone");
        s.SetString("Kind", "a string now");
    };

    // One point of interruption. The largest sizes stand for lengths that are known only once the
    // new text has been built, and are replaced below.
    struct Case {
        FaultyOps::At at;
        size_t partial; // for TempWrite; SIZE_MAX: every byte
        bool expectNew;
    };
    // The rename is the turning point: a stop before it must leave the old file, and a stop after
    // it the new one.
    const std::vector<Case> cases = {
        {FaultyOps::At::TempWrite, 0, false},
        {FaultyOps::At::TempWrite, 1, false},
        {FaultyOps::At::TempWrite, 40, false},
        {FaultyOps::At::TempWrite, SIZE_MAX / 2, false}, // half, set below
        {FaultyOps::At::TempWrite, SIZE_MAX - 1, false}, // all but the last byte
        {FaultyOps::At::TempWrite, SIZE_MAX, false},     // all, without the sync
        {FaultyOps::At::BeforeRename, 0, false},
        {FaultyOps::At::AfterRename, 0, true},
        {FaultyOps::At::BeforeDirSync, 0, true},
        {FaultyOps::At::AfterDirSync, 0, true},
    };

    int runs = 0;
    for (bool oldFileExists : {true, false}) {
        // The same steps fail in two ways: by throwing, as a process that dies, and by returning
        // false, as a disk that refuses.
        for (bool throws : {true, false}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(::testing::Message()
                             << "old file " << oldFileExists << ", throws " << throws << ", step "
                             << static_cast<int>(c.at) << ", partial " << c.partial);
                // The run before may have left its file here.
                fs::remove(File());
                State oldState;
                std::string oldBytes;
                // Without an old file, the old state stays empty, which is also what a snapshot of
                // a store with no file gives.
                if (oldFileExists) {
                    SettingsStore old(File());
                    makeOld(old);
                    ASSERT_TRUE(old.FlushIfDirty());
                    oldState = Snapshot(old, keys);
                    oldBytes = TestSupport::ReadFile(File());
                }
                // The new state and its exact bytes, from a store that writes normally.
                State newState;
                std::string newBytes;
                {
                    TestSupport::TempDir elsewhere;
                    const fs::path other = elsewhere.Path() / "settings.json";
                    if (oldFileExists) {
                        // The reference has to start from the same old file, so that its result is
                        // exactly what the interrupted store tries to write.
                        fs::copy_file(File(), other);
                    }
                    SettingsStore reference(other);
                    makeNew(reference);
                    ASSERT_TRUE(reference.FlushIfDirty());
                    newState = Snapshot(reference, keys);
                    newBytes = TestSupport::ReadFile(other);
                }
                // If the two states were equal, the checks below could not tell which file was
                // left.
                ASSERT_NE(oldState, newState);

                auto ops = std::make_shared<FaultyOps>();
                ops->at = c.at;
                ops->throws = throws;
                ops->partialBytes = c.partial == SIZE_MAX / 2   ? newBytes.size() / 2
                                    : c.partial == SIZE_MAX - 1 ? newBytes.size() - 1
                                    : c.partial == SIZE_MAX     ? newBytes.size()
                                                                : c.partial;
                {
                    SettingsStore store(File(), ops);
                    makeNew(store);
                    ASSERT_TRUE(store.Dirty());
                    if (throws) {
                        EXPECT_THROW(store.FlushIfDirty(), Crash);
                    } else {
                        EXPECT_FALSE(store.FlushIfDirty());
                        EXPECT_TRUE(store.Dirty());
                    }
                } // the process is gone
                // The store must have asked for the complete new text, wherever the write was then
                // cut off.
                EXPECT_EQ(ops->lastBytes, newBytes);

                // Opened with the real operations, as the next start of the program would be.
                SettingsStore after(File());
                EXPECT_FALSE(after.LoadProblem());
                // Counted after the opening, which is when leftovers of an interrupted write are
                // removed.
                EXPECT_EQ(TempFiles(dir.Path()), 0);
                const State state = Snapshot(after, keys);
                const bool isOld = state == oldState;
                const bool isNew = state == newState;
                EXPECT_TRUE(isOld || isNew);
                EXPECT_EQ(isNew, c.expectNew);
                // Beyond equal values, the file has to be one of the two texts byte for byte.
                if (isNew) {
                    EXPECT_EQ(TestSupport::ReadFile(File()), newBytes);
                } else if (oldFileExists) {
                    EXPECT_EQ(TestSupport::ReadFile(File()), oldBytes);
                } else {
                    // Where there was no file before, there must still be none, not even an empty
                    // one.
                    EXPECT_FALSE(fs::exists(File()));
                }
                ++runs;
            }
        }
    }
    // Two choices of old file, two kinds of failure and 10 cases make 40 runs; a loop that ran
    // short would otherwise pass unnoticed.
    EXPECT_EQ(runs, 2 * 2 * static_cast<int>(cases.size()));
}

TEST_F(SettingsStoreTest, ALeftoverTemporaryFileIsIgnoredAndRemoved) {
    {
        SettingsStore store(File());
        store.SetInt("LevelId", 5);
        ASSERT_TRUE(store.FlushIfDirty());
    }
    const fs::path temp = dir.Path() / "settings.json.tmp";
    // Cut off in the middle of a key, as a write that stopped would leave it.
    WriteAll(temp, "{\"ints\": {\"Level");
    {
        SettingsStore store(File());
        EXPECT_EQ(store.GetInt("LevelId"), 5);
        EXPECT_FALSE(store.LoadProblem());
        // Removed by the opening itself; this store never flushes.
        EXPECT_FALSE(fs::exists(temp));
    }
    // A complete temporary file never replaced the real one: it is not the state either.
    fs::remove(File());
    WriteAll(temp, R"({"ints": {"LevelId": 9}})");
    SettingsStore store(File());
    EXPECT_FALSE(store.HasKey("LevelId"));
    EXPECT_FALSE(store.LoadProblem());
    // Clearing a leftover is routine and not reported as an error.
    EXPECT_EQ(Errors(), 0);
}

// ---- unreadable files ----

TEST_F(SettingsStoreTest, AnUnreadableFileIsKeptAsideAndReported) {
    struct Bad {
        std::string bytes;
        std::string reason; // a part of the reported reason
    };
    // Lines and columns count from 1 and point at the character that cannot follow. In {"ints":
    // {"LevelId": 3,} the brace after the comma is the 24th. The integers 2147483648 and
    // -2147483649 lie one step outside the 32-bit range.
    const std::vector<Bad> cases = {
        {"not json", "line 1, column 2"},
        {"{\"ints\": {\"LevelId\": 3,}", "line 1, column 24"},
        {"{\n  \"ints\": {\n    \"LevelId\": 3\n", "line 4, column 1"},
        {"", "line 1, column 1"},
        {"\xEF\xBB\xBF{\"strings\": {\"a\": \"\xFF\"}}",
         "ill-formed UTF-8 byte; last read: '\"\\xFF'"},
        {"[1, 2]", "expected a JSON object at the top, found array"},
        {R"({"bools": {"a": true}})", "unknown section \"bools\""},
        {R"({"ints": [1]})", "section \"ints\" is array"},
        {R"({"ints": {"LevelId": "four"}})", "\"LevelId\" in \"ints\" has the wrong type"},
        {R"({"ints": {"LevelId": 2.5}})", "expected a 32-bit integer"},
        {R"({"ints": {"LevelId": 2147483648}})", "expected a 32-bit integer"},
        {R"({"ints": {"LevelId": -2147483649}})", "expected a 32-bit integer"},
        {R"({"floats": {"Volume": "loud"}})", "expected a finite 32-bit float"},
        {R"({"floats": {"Volume": 1e39}})", "expected a finite 32-bit float"},
        {R"({"floats": {"Volume": null}})", "expected a finite 32-bit float"},
        {R"({"strings": {"Name": 3}})", "expected a string"},
        {R"({"ints": {"a": 1}, "strings": {"a": "x"}})", "the key \"a\" is in both"},
    };
    int i = 0;
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.bytes);
        // A folder for each case keeps the name for the file moved aside free, so no number is
        // added to it.
        const fs::path folder = dir.Path() / std::to_string(i++);
        fs::create_directories(folder);
        const fs::path file = folder / "settings.json";
        const fs::path aside = folder / "settings.json.unreadable";
        WriteAll(file, bad.bytes);
        const size_t entries = log->entries.size();
        {
            SettingsStore store(file);
            ASSERT_TRUE(store.LoadProblem());
            const std::string& problem = *store.LoadProblem();
            EXPECT_TRUE(Contains(problem, file.string())) << problem;
            EXPECT_TRUE(Contains(problem, bad.reason)) << problem;
            EXPECT_TRUE(Contains(problem, "moved to " + aside.string())) << problem;
            // One log entry for each bad file, with the same text that LoadProblem gives.
            ASSERT_EQ(log->entries.size(), entries + 1);
            EXPECT_EQ(log->entries.back().level, Engine::LogLevel::Error);
            EXPECT_EQ(log->entries.back().message, problem);
            EXPECT_FALSE(store.HasKey("LevelId"));
            // Some cases hold a valid value under "a" before the fault. Nothing of a bad file may
            // be kept.
            EXPECT_FALSE(store.HasKey("a"));
            // A failed load is no change, so it does not by itself lead to a write.
            EXPECT_FALSE(store.Dirty());
            EXPECT_FALSE(fs::exists(file));
            EXPECT_EQ(TestSupport::ReadFile(aside), bad.bytes); // byte for byte

            store.SetInt("LevelId", 4); // the store works on, with a fresh file
            EXPECT_TRUE(store.FlushIfDirty());
        }
        // Saving again must not touch the file that was moved aside.
        EXPECT_EQ(TestSupport::ReadFile(aside), bad.bytes);
        SettingsStore again(file);
        EXPECT_FALSE(again.LoadProblem());
        EXPECT_EQ(again.GetInt("LevelId"), 4);
    }
}

TEST_F(SettingsStoreTest, AFileOfTheRightShapeIsAccepted) {
    // The ends of the 32-bit range are accepted, and so is a whole number among the floats: 1
    // reads as 1.0.
    WriteAll(File(), R"({"ints": {"Max": 2147483647, "Min": -2147483648},
                         "floats": {"Whole": 1, "Small": 1e-3}})");
    SettingsStore store(File());
    EXPECT_FALSE(store.LoadProblem());
    EXPECT_EQ(store.GetInt("Max"), std::numeric_limits<int>::max());
    EXPECT_EQ(store.GetInt("Min"), std::numeric_limits<int>::min());
    EXPECT_EQ(store.GetFloat("Whole"), 1.0f);
    EXPECT_EQ(store.GetFloat("Small"), 1e-3f);
    // Sections may be missing; an empty object is a valid file.
    WriteAll(File(), "{}");
    EXPECT_FALSE(SettingsStore(File()).LoadProblem());
}

TEST_F(SettingsStoreTest, EarlierUnreadableFilesAreNotOverwritten) {
    // The plain name and the first number are taken, so the third file has to go to the number 2.
    WriteAll(dir.Path() / "settings.json.unreadable", "first");
    WriteAll(dir.Path() / "settings.json.unreadable.1", "second");
    WriteAll(File(), "third");
    SettingsStore store(File());
    ASSERT_TRUE(store.LoadProblem());
    EXPECT_TRUE(Contains(*store.LoadProblem(),
                         "moved to " + (dir.Path() / "settings.json.unreadable.2").string()));
    EXPECT_EQ(TestSupport::ReadFile(dir.Path() / "settings.json.unreadable"), "first");
    EXPECT_EQ(TestSupport::ReadFile(dir.Path() / "settings.json.unreadable.1"), "second");
    EXPECT_EQ(TestSupport::ReadFile(dir.Path() / "settings.json.unreadable.2"), "third");
}

TEST_F(SettingsStoreTest, AFileThatCannotBeReadAtAllIsKeptAside) {
    // A folder where the file should be: it opens, but reading fails.
    fs::create_directories(File());
    // A file inside shows later that the folder was moved with its content and not replaced.
    WriteAll(File() / "inside", "kept");
    SettingsStore store(File());
    ASSERT_TRUE(store.LoadProblem());
    EXPECT_TRUE(Contains(*store.LoadProblem(), "it is a folder, not a regular file"))
        << *store.LoadProblem();
    EXPECT_EQ(TestSupport::ReadFile(dir.Path() / "settings.json.unreadable" / "inside"), "kept");
    // The move has freed the name, so a regular file can now be written there.
    store.SetInt("LevelId", 1);
    EXPECT_TRUE(store.FlushIfDirty());
    EXPECT_EQ(SettingsStore(File()).GetInt("LevelId"), 1);
}

TEST_F(SettingsStoreTest, ABadFileThatCannotBeMovedIsNeverOverwritten) {
    class NoRename : public FaultyOps {
    public:
        // Refuses each rename, be it the move aside or the last step of a write, and counts it.
        bool Rename(const fs::path&, const fs::path&) override {
            ++renames;
            errno = EPERM;
            return false;
        }
    };
    auto ops = std::make_shared<NoRename>();
    WriteAll(File(), "not json");
    // The store already needs the rename while it opens, to move the bad file aside.
    SettingsStore store(File(), ops);
    ASSERT_TRUE(store.LoadProblem());
    const std::string& problem = *store.LoadProblem();
    EXPECT_TRUE(Contains(problem, File().string())) << problem;
    // The message has to give both causes: why the file could not be read, and why it could not be
    // moved.
    EXPECT_TRUE(Contains(problem, "line 1, column 2")) << problem;
    EXPECT_TRUE(Contains(problem, std::strerror(EPERM))) << problem;
    EXPECT_TRUE(Contains(problem, "will not be saved")) << problem;
    EXPECT_EQ(Errors(), 1);
    EXPECT_EQ(ops->renames, 1);

    store.SetInt("LevelId", 2);
    EXPECT_EQ(store.GetInt("LevelId"), 2); // it works in memory
    for (int attempt = 1; attempt <= 3; ++attempt) {
        EXPECT_FALSE(store.FlushIfDirty());
        // The first of these errors is the load problem and the second the first failed flush; the
        // two later attempts add none.
        EXPECT_EQ(Errors(), 2); // reported when it starts failing
        EXPECT_TRUE(Contains(LastErrorMessage(), File().string()));
        EXPECT_TRUE(Contains(LastErrorMessage(), "never overwritten"));
        EXPECT_TRUE(store.Dirty());
    }
    EXPECT_EQ(ops->writes, 0); // not even the temporary file
    // Still only the attempt to move the file at opening: the flushes give up before any file
    // operation.
    EXPECT_EQ(ops->renames, 1);
    EXPECT_EQ(TestSupport::ReadFile(File()), "not json");
    EXPECT_EQ(TempFiles(dir.Path()), 0);
}

// ---- two programs, planted links, failing disks ----

TEST_F(SettingsStoreTest, OneProgramPerDataFolder) {
    // Held by a pointer so that the test can end this store at a chosen moment while the second
    // lives on.
    auto first = std::make_unique<SettingsStore>(File());
    EXPECT_FALSE(first->HeldBy());
    first->SetInt("LevelId", 3);
    ASSERT_TRUE(first->FlushIfDirty());

    const int errorsBefore = Errors();
    SettingsStore second(File());
    ASSERT_TRUE(second.HeldBy());
    // Both stores run in this process, so the holder that is named is the test itself.
    EXPECT_EQ(*second.HeldBy(), static_cast<long>(::getpid()));
    EXPECT_EQ(Errors(), errorsBefore + 1);
    EXPECT_TRUE(Contains(LastErrorMessage(),
                         "in use by another program (process " + std::to_string(::getpid())))
        << LastErrorMessage();
    EXPECT_EQ(second.GetInt("LevelId"), 3); // it reads what the first one saved
    second.SetInt("LevelId", 9);
    EXPECT_FALSE(second.FlushIfDirty()); // but never writes
    first->SetInt("Gold", 1);
    ASSERT_TRUE(first->FlushIfDirty());
    // Another folder has its own holder and is free.
    EXPECT_EQ(SettingsStore(dir.Path() / "other" / "settings.json").HeldBy(), std::nullopt);

    first.reset(); // the first program ends: the folder is free again
    SettingsStore third(File());
    EXPECT_FALSE(third.HeldBy());
    // 3 and not 9: the change made in the second store never reached the file. That store is still
    // alive here, but it does not hold the folder.
    EXPECT_EQ(third.GetInt("LevelId"), 3);
    EXPECT_EQ(third.GetInt("Gold"), 1);
}

TEST_F(SettingsStoreTest, ALinkPlantedWhereTheTemporaryFileGoesIsNeverWrittenThrough) {
    const fs::path target = dir.Path() / "precious.txt";
    WriteAll(target, "precious");
    {
        // Opened before the links are planted, since opening removes leftovers with such names.
        SettingsStore store(File());
        // Links at the old fixed name and at the names this process would use next.
        fs::create_symlink(target, dir.Path() / "settings.json.tmp");
        // The names end in the process number and a counter. Three planted links mean three
        // refused attempts, and the fourth finds a free name.
        for (int n = 0; n < 3; ++n) {
            fs::create_symlink(target,
                               dir.Path() / ("settings.json.tmp." + std::to_string(::getpid()) +
                                             "." + std::to_string(n)));
        }
        store.SetInt("LevelId", 2);
        for (int attempt = 0; attempt < 3; ++attempt) {
            EXPECT_FALSE(store.FlushIfDirty()); // each name taken: refused, the link removed
        }
        EXPECT_TRUE(store.FlushIfDirty());
    }
    EXPECT_EQ(TestSupport::ReadFile(target), "precious");
    // symlink_status does not follow links, so a link left in the file's place would show here.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(File())));
    // This opening is the next start, which clears the link with the fixed name that no flush came
    // across.
    EXPECT_EQ(SettingsStore(File()).GetInt("LevelId"), 2);
    // The next start clears what is left, links included, and leaves their targets alone.
    EXPECT_EQ(TempFiles(dir.Path()), 0);
    EXPECT_EQ(TestSupport::ReadFile(target), "precious");
}

TEST_F(SettingsStoreTest, AWriteThatKeepsFailingIsReportedSparingly) {
    // A disk that refuses every write, on a clock the test moves.
    struct Clocked : FileOps {
        // The store asks Now for the time, so the test can let minutes pass without waiting.
        std::chrono::steady_clock::time_point now{};
        int err = ENOSPC;
        bool failing = true;
        bool WriteFile(const fs::path& p, std::string_view bytes) override {
            if (failing) {
                errno = err;
                return false;
            }
            return FileOps::WriteFile(p, bytes);
        }
        std::chrono::steady_clock::time_point Now() override { return now; }
    };
    auto ops = std::make_shared<Clocked>();
    SettingsStore store(File(), ops);
    const int before = Errors();
    // A full disk, a frame at a time for 20,000 frames (5.5 minutes at 60 per second).
    for (int frame = 0; frame < 20000; ++frame) {
        // A new value in each frame must not restart the reporting: the failure is the same one
        // going on.
        store.SetInt("Frame", frame);
        EXPECT_FALSE(store.FlushIfDirty());
        ops->now += std::chrono::microseconds(16667);
    }
    // Once when it started, then every 30 s: 12 in all.
    EXPECT_EQ(Errors(), before + 12);
    EXPECT_TRUE(Contains(LastErrorMessage(), std::strerror(ENOSPC)));
    EXPECT_TRUE(Contains(LastErrorMessage(), "failed attempts so far"));
    // A new reason is reported at once.
    ops->err = EROFS;
    // The clock has moved by just one more frame, so the next report can only come from the new
    // reason.
    store.SetInt("Frame", -1);
    EXPECT_FALSE(store.FlushIfDirty());
    EXPECT_EQ(Errors(), before + 13);
    EXPECT_TRUE(Contains(LastErrorMessage(), std::strerror(EROFS)));
    // And once when it works again.
    ops->failing = false;
    EXPECT_TRUE(store.FlushIfDirty());
    // The 20,000 failures with the full disk and the one with the new reason are counted together.
    EXPECT_TRUE(Contains(log->entries.back().message, "again, after 20001 failed attempts"))
        << log->entries.back().message;
    EXPECT_EQ(SettingsStore(File()).GetInt("Frame"), -1);
}

TEST_F(SettingsStoreTest, SettingsTooLargeToReadBackAreNotWritten) {
    SettingsStore store(File());
    store.SetInt("LevelId", 4);
    ASSERT_TRUE(store.FlushIfDirty());
    // 5 << 20 is 5242880 bytes, above the limit of 4194304 that the message names.
    store.SetString("Huge", std::string(5 << 20, 'x'));
    EXPECT_FALSE(store.FlushIfDirty());
    EXPECT_TRUE(Contains(LastErrorMessage(), "more than the 4194304 a settings file may have"))
        << LastErrorMessage();
    // With the large value gone the text fits again, and the same store can save.
    store.DeleteKey("Huge");
    EXPECT_TRUE(store.FlushIfDirty());
    EXPECT_EQ(SettingsStore(File()).GetInt("LevelId"), 4);
}

// ---- the real file operations ----

TEST_F(SettingsStoreTest, RealFileOperations) {
    // The real operations on a real folder, without a store, to check the rules that the store
    // builds on.
    FileOps ops;
    const fs::path a = dir.Path() / "a";
    const fs::path b = dir.Path() / "b";
    ASSERT_TRUE(ops.WriteFile(a, "short"));
    EXPECT_EQ(TestSupport::ReadFile(a), "short");
    // Never over something that is there already, a planted link least of all.
    errno = 0;
    EXPECT_FALSE(ops.WriteFile(a, "again"));
    // errno is cleared before each failing call, so the value found here was set by that call.
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(TestSupport::ReadFile(a), "short");
    const fs::path target = dir.Path() / "target";
    WriteAll(target, "precious");
    fs::create_symlink(target, dir.Path() / "link");
    // The link itself counts as something that is already there, so the write fails without
    // following it.
    EXPECT_FALSE(ops.WriteFile(dir.Path() / "link", "overwritten"));
    EXPECT_EQ(TestSupport::ReadFile(target), "precious");
    fs::remove(dir.Path() / "link");
    // An empty file is allowed. It gives the rename below something to replace.
    ASSERT_TRUE(ops.WriteFile(b, ""));
    ASSERT_TRUE(ops.Rename(a, b)); // replaces
    EXPECT_EQ(TestSupport::ReadFile(b), "short");
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(ops.SyncDirectory(dir.Path()));

    errno = 0;
    // WriteFile does not create missing folders; the store does that when it opens.
    EXPECT_FALSE(ops.WriteFile(dir.Path() / "missing" / "x", "bytes"));
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_FALSE(ops.Rename(dir.Path() / "missing", b));
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_FALSE(ops.SyncDirectory(dir.Path() / "missing"));
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
