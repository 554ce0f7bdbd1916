#include "engine/host/ContentDigest.h"
#include "tests/support/TestRuntime.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A small content folder: two files side by side, one in a subfolder, a link to a file
// outside it.
struct Folder {
    Folder() {
        dir.Write("content/a.txt", "ab");
        dir.Write("content/b.txt", "");
        dir.Write("content/scenes/S.json", "{}");
        dir.Write("outside/far.txt", "far");
        fs::create_symlink("../outside/far.txt", Content() / "far");
    }
    fs::path Content() const { return dir.Path() / "content"; }
    TestSupport::TempDir dir;
};

// A file of `size` bytes (zeros, holding no disk).
void Sparse(const fs::path& path, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

// Whatever a check could read differently changes the digest: bytes, names, kinds, where a
// link leads, and bytes moved from one file to the next. What no check reads keeps it.
TEST(ContentDigest, TellsEveryChangeACheckCouldSee) {
    const struct {
        const char* name;
        std::function<void(Folder&)> change;
        bool changes;
    } cases[] = {
        {"a file's bytes", [](Folder& f) { f.dir.Write("content/a.txt", "ac"); }, true},
        {"a byte moved to the next file",
         [](Folder& f) {
             f.dir.Write("content/a.txt", "a");
             f.dir.Write("content/b.txt", "b");
         },
         true},
        {"a file renamed",
         [](Folder& f) { fs::rename(f.Content() / "b.txt", f.Content() / "c.txt"); }, true},
        {"an empty file added", [](Folder& f) { f.dir.Write("content/scenes/none", ""); }, true},
        {"an empty folder added", [](Folder& f) { fs::create_directory(f.Content() / "more"); },
         true},
        {"a file made a folder",
         [](Folder& f) {
             fs::remove(f.Content() / "b.txt");
             fs::create_directory(f.Content() / "b.txt");
         },
         true},
        {"a file made a link to the same bytes",
         [](Folder& f) {
             f.dir.Write("outside/a.txt", "ab");
             fs::remove(f.Content() / "a.txt");
             fs::create_symlink("../outside/a.txt", f.Content() / "a.txt");
         },
         true},
        {"a link pointed elsewhere",
         [](Folder& f) {
             fs::remove(f.Content() / "far");
             fs::create_symlink("../outside/near.txt", f.Content() / "far");
         },
         true},
        {"a FIFO added, never opened",
         [](Folder& f) { ASSERT_EQ(::mkfifo((f.Content() / "pipe").c_str(), 0644), 0); }, true},
        {"the times of a file",
         [](Folder& f) {
             fs::last_write_time(f.Content() / "a.txt", fs::last_write_time(f.Content() / "a.txt") -
                                                            std::chrono::hours(1));
         },
         false},
        // Links are not followed: what lies outside the folder is never content.
        {"the file a link leads to outside",
         [](Folder& f) { f.dir.Write("outside/far.txt", "near"); }, false},
        {"the folder moved",
         [](Folder& f) {
             fs::rename(f.Content(), f.dir.Path() / "elsewhere");
             fs::create_directory_symlink("elsewhere", f.Content());
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        const auto before = Engine::ContentDigest(f.Content());
        ASSERT_TRUE(before);
        EXPECT_EQ(before->size(), 16u);
        EXPECT_EQ(Engine::ContentDigest(f.Content()), before);
        c.change(f);
        const auto after = Engine::ContentDigest(f.Content());
        ASSERT_TRUE(after);
        EXPECT_EQ(*after != *before, c.changes) << *before << " then " << *after;
    }
}

// A folder that cannot be read whole, or is larger than any content, has no digest (and so
// no check is ever taken as made of it); at each limit itself it has one.
TEST(ContentDigest, WhatCannotBeReadWholeHasNone) {
    const auto deep = [](Folder& f, int folders) {
        fs::path at = f.Content();
        for (int i = 0; i < folders; ++i) {
            at /= "d";
        }
        fs::create_directories(at);
    };
    const struct {
        const char* name;
        std::function<void(Folder&)> make;
        bool digested;
    } cases[] = {
        {"63 folders deep", [&](Folder& f) { deep(f, 63); }, true},
        {"64 folders deep", [&](Folder& f) { deep(f, 64); }, false},
        {"a file of 64 MiB", [](Folder& f) { Sparse(f.Content() / "big", off_t{64} << 20); }, true},
        {"a file of a byte more",
         [](Folder& f) { Sparse(f.Content() / "big", (off_t{64} << 20) + 1); }, false},
        {"more than 256 MiB in all",
         [](Folder& f) {
             for (const char* name : {"1", "2", "3", "4", "5"}) {
                 Sparse(f.Content() / name, off_t{60} << 20);
             }
         },
         false},
        {"more than 100,000 entries",
         [](Folder& f) {
             const fs::path many = f.Content() / "many";
             fs::create_directory(many);
             for (int i = 0; i < 100000; ++i) {
                 const int fd = ::open((many / std::to_string(i)).c_str(),
                                       O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                 ASSERT_GE(fd, 0);
                 ::close(fd);
             }
         },
         false},
        {"no folder", [](Folder& f) { fs::remove_all(f.Content()); }, false},
        {"a file in its place",
         [](Folder& f) {
             fs::remove_all(f.Content());
             f.dir.Write("content", "");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        c.make(f);
        EXPECT_EQ(Engine::ContentDigest(f.Content()).has_value(), c.digested);
    }
}

} // namespace
