#include "engine/store/WholeFile.h"
#include "tests/support/TestRuntime.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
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

} // namespace
