#include "engine/store/WholeFile.h"
#include "tests/support/TestRuntime.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A pipe (as /dev/stdout or /dev/null would be) is written into: renaming over it would
// put a plain file where it was.
TEST(WriteWholeFile, APipeInThePlaceOfTheFileIsWrittenIntoNotReplaced) {
    const TestSupport::TempDir dir;
    const std::filesystem::path pipe = dir.Path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opened for reading first, without waiting, so the write does not wait for a reader.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(Engine::CheckWritable(pipe), std::nullopt);
    EXPECT_EQ(Engine::WriteWholeFile(pipe, "the scene"), std::nullopt);
    char buffer[32];
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "the scene");
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

// Synced or not (a cache's file is not), a write replaces the file whole and leaves no
// temporary file, and a place that cannot hold the file is said.
TEST(WriteWholeFile, SyncedOrNotAFileIsReplacedWholeAndABadPlaceIsSaid) {
    for (const bool synced : {true, false}) {
        SCOPED_TRACE(synced ? "synced" : "not synced");
        const auto write = [&](const std::filesystem::path& file, std::string_view bytes) {
            return synced ? Engine::WriteWholeFile(file, bytes)
                          : Engine::WriteWholeFileUnsynced(file, bytes);
        };
        const TestSupport::TempDir dir;
        const std::filesystem::path file = dir.Path() / "record";
        EXPECT_EQ(write(file, "the first"), std::nullopt);
        EXPECT_EQ(write(file, "the second"), std::nullopt);
        EXPECT_EQ(TestSupport::ReadFile(file), "the second");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                                std::filesystem::directory_iterator()),
                  1);
        std::filesystem::create_directory(dir.Path() / "folder");
        EXPECT_EQ(write(dir.Path() / "folder", "x"), "it is a folder, not a file");
        EXPECT_EQ(write(dir.Path() / "none/record", "x"),
                  "there is no folder " + (dir.Path() / "none").string());
    }
}

// A killed run leaves "<name>.tmp.<pid>" behind; the next write removes those whose process
// is gone (a link among them as the link), and leaves a running program's and others.
TEST(WriteWholeFile, RemovesTheTemporaryFilesOfRunsThatWereKilled) {
    const TestSupport::TempDir dir;
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child); // its process id names no process now
    const std::string dead = "out.json.tmp." + std::to_string(child);
    const std::string running = "out.json.tmp." + std::to_string(::getppid());
    dir.Write(dead, "half a scene");
    dir.Write(running, "being written");
    dir.Write("out.json.tmp.notes", "not a process's");
    dir.Write("victim.txt", "keep");
    const std::string deadLink = "out.json.tmp." + std::to_string(child) + "0";
    std::filesystem::create_symlink(dir.Path() / "victim.txt", dir.Path() / deadLink);
    const bool linkIsDead = ::kill(child * 10, 0) != 0;

    EXPECT_EQ(Engine::WriteWholeFile(dir.Path() / "out.json", "the scene"), std::nullopt);
    EXPECT_EQ(TestSupport::ReadFile(dir.Path() / "out.json"), "the scene");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / dead));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / running));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "out.json.tmp.notes"));
    if (linkIsDead) {
        EXPECT_FALSE(
            std::filesystem::exists(std::filesystem::symlink_status(dir.Path() / deadLink)));
    }
    EXPECT_EQ(TestSupport::ReadFile(dir.Path() / "victim.txt"), "keep");
}

} // namespace
