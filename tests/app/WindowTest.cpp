#include "tests/support/Program.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <set>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wnull-dereference"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// The program in a real window on a virtual display: it plays a script, draws the level
// and its interface, and saves a frame.
TEST(WindowHost, PlaysAScriptAndSavesAFrame) {
    if (!TestSupport::HasVirtualDisplay()) {
        GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps.sh installs it)";
    }
    TestSupport::TempDir dir;
    const auto shot = dir.Path() / "frame.png";
    const auto log = dir.Path() / "log.txt";
    // The display's libraries keep memory until exit; that is theirs, not ours.
    const TestSupport::ProgramResult run = TestSupport::RunRunner(
        {"play", "--frames", "80", "--screenshot", shot.string(), "--screenshot-frame", "70",
         "--input", (TestSupport::BundledContent() / "input" / "start-level.json").string(),
         "--data-dir", (dir.Path() / "data").string(), "--log-file", log.string()},
        TestSupport::VirtualDisplay());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(TestSupport::ReadFile(log).find("info\tLevel start\n"), std::string::npos);

    int w = 0;
    int h = 0;
    int channels = 0;
    unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &channels, 3);
    ASSERT_NE(pixels, nullptr) << "no readable PNG at " << shot;
    // Half the 1080 x 1920 screen the game lays out for.
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    // More than a cleared screen: the track, the walls and the interface show.
    std::set<int> colours;
    for (int i = 0; i < w * h; i += 97) {
        const unsigned char* p = pixels + 3 * i;
        colours.insert((p[0] << 16) | (p[1] << 8) | p[2]);
    }
    stbi_image_free(pixels);
    EXPECT_GT(colours.size(), 5u);
}

} // namespace
