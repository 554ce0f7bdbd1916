#include "tests/support/Program.h"
#include "tests/support/RgbPicture.h"
#include "tests/support/TestRuntime.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A window run in the background on a virtual display, which the test edits the content
// of while it plays.
class LiveReload : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TestSupport::HasVirtualDisplay()) {
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
        }
        std::filesystem::copy(TestSupport::BundledContent(), Path("content"),
                              std::filesystem::copy_options::recursive);
        TestSupport::SaveLevelId(Path("data"), TestSupport::BundledLevelId("Level1"));
        std::filesystem::create_directories(Path("shots"));
    }
    void TearDown() override {
        if (!pid_.empty()) {
            TestSupport::RunShell("kill " + pid_);
            for (int i = 0; i < 100 && Running(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }

    std::filesystem::path Path(const std::string& name) const { return dir_.Path() / name; }

    // Starts the program; its process id is kept for the end of the test.
    void Start(const std::string& windowScript) {
        std::ofstream(Path("window.json")) << windowScript;
        std::string command = TestSupport::ShellQuote(RUNNER_BINARY);
        for (const std::string& arg :
             {std::string("play"), std::string("--window"), std::string("--watch"),
              std::string("--content"), Path("content").string(), std::string("--data-dir"),
              Path("data").string(), std::string("--log-file"), Path("log.txt").string(),
              std::string("--window-script"), Path("window.json").string()}) {
            command += " " + TestSupport::ShellQuote(arg);
        }
        const std::string pidFile = TestSupport::ShellQuote(Path("pid").string());
        const std::string inner = command + " & echo $! > " + pidFile + "; wait";
        TestSupport::RunShell("(" + TestSupport::VirtualDisplay() + " sh -c " +
                              TestSupport::ShellQuote(inner) + ") > " +
                              TestSupport::ShellQuote(Path("out.txt").string()) + " 2>&1 &");
        for (int i = 0; i < 200 && pid_.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::ifstream(Path("pid")) >> pid_;
        }
    }
    bool Running() const {
        return !pid_.empty() && TestSupport::RunShell("kill -0 " + pid_).exitCode == 0;
    }
    // Waits until the log has `text`, at most `limit`; the time it took, or none.
    std::optional<Clock::duration> WaitForLog(const std::string& text, Clock::duration limit) {
        const auto start = Clock::now();
        while (Clock::now() - start < limit) {
            if (TestSupport::ReadFile(Path("log.txt")).find(text) != std::string::npos) {
                return Clock::now() - start;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
    // The newest screenshot written after `since`, read back (RGB).
    struct Picture {
        int w = 0, h = 0;
        std::vector<unsigned char> rgb;
        // The share of pixels in rows [y0, y1) (fractions) that pass.
        template <class F> double Share(double y0, double y1, F pass) const {
            int n = 0, hits = 0;
            for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y) {
                for (int x = 0; x < w; ++x) {
                    const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                    ++n;
                    hits += pass(p[0], p[1], p[2]) ? 1 : 0;
                }
            }
            return n == 0 ? 0 : static_cast<double>(hits) / n;
        }
    };
    Picture ShotAfter(std::filesystem::file_time_type since) {
        // A screenshot being written is skipped until the next one is there.
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::vector<std::filesystem::path> newer;
            for (const auto& entry : std::filesystem::directory_iterator(Path("shots"))) {
                if (entry.last_write_time() > since) {
                    newer.push_back(entry.path());
                }
            }
            std::sort(newer.begin(), newer.end());
            if (newer.size() >= 2) {
                TestSupport::RgbPicture read =
                    TestSupport::RgbPicture::Load(newer[newer.size() - 2]);
                if (!read.pixels.empty()) {
                    return {read.w, read.h, std::move(read.pixels)};
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

    TestSupport::TempDir dir_;
    std::string pid_;
};

bool Magenta(int r, int g, int b) {
    return r > g + 60 && b > g + 60;
}
bool NoticeRed(int r, int g, int b) {
    return r > 150 && g < 60 && b < 60;
}

// The level's file is edited while it plays: the ground turns magenta. Then a bad edit: its
// error shows over the top of the window, and the magenta level plays on. The waits are
// generous so that a loaded machine does not fail the test; how long the reload took is
// recorded as the test's "reload_ms" property, not asserted.
TEST_F(LiveReload, AnEditIsSeenAndABadEditKeepsTheLastGoodLevel) {
    std::string script = R"({"events": [)";
    for (int frame = 20; frame <= 20000; frame += 20) {
        script += (frame > 20 ? "," : "") + std::string(R"({"frame": )") + std::to_string(frame) +
                  R"(, "do": "screenshot", "file": ")" + Path("shots").string() + "/" +
                  std::to_string(100000 + frame) + R"(.png"})";
    }
    script += "]}";
    Start(script);
    ASSERT_FALSE(pid_.empty()) << TestSupport::ReadFile(Path("out.txt"));
    for (int i = 0; i < 600 && !std::filesystem::exists(Path("shots") / "100040.png"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(std::filesystem::exists(Path("shots") / "100040.png"))
        << "the window shows frames: " << TestSupport::ReadFile(Path("out.txt"));
    // Playing for a moment first.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const auto file = Path("content") / "scenes" / "Level1.json";
    nlohmann::json level = nlohmann::json::parse(std::ifstream(file));
    for (auto& o : level["objects"]) {
        if (o.value("name", "") == "Ground") {
            for (auto& c : o["components"]) {
                if (c["type"] == "Renderer") {
                    c["_material"] = {{"color", {1, 0, 1, 1}}};
                }
            }
        }
    }
    std::ofstream(file) << level.dump(2);
    const auto reloaded = WaitForLog("Reloaded Level1", std::chrono::seconds(15));
    ASSERT_TRUE(reloaded) << TestSupport::ReadFile(Path("log.txt"));
    RecordProperty(
        "reload_ms",
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(*reloaded).count()));
    // Frames shot between the edit and the reload still show the old level.
    const Picture after = ShotAfter(std::filesystem::file_time_type::clock::now());
    ASSERT_FALSE(after.rgb.empty());
    EXPECT_GT(after.Share(0.6, 1.0, Magenta), 0.05) << "the ground is drawn in its new colour";
    EXPECT_LT(after.Share(0.0, 0.02, NoticeRed), 0.1) << "no error is shown";

    // A field that is not there.
    level["objects"][0]["components"][0]["_sise"] = 1;
    std::ofstream(file) << level.dump(2);
    ASSERT_TRUE(WaitForLog("Not reloaded", std::chrono::seconds(15)))
        << TestSupport::ReadFile(Path("log.txt"));
    const auto broken = std::filesystem::file_time_type::clock::now();
    EXPECT_NE(TestSupport::ReadFile(Path("log.txt")).find("_sise"), std::string::npos);
    const Picture bad = ShotAfter(broken);
    ASSERT_FALSE(bad.rgb.empty());
    EXPECT_GT(bad.Share(0.0, 0.02, NoticeRed), 0.5) << "the error's bar over the top";
    EXPECT_GT(bad.Share(0.6, 1.0, Magenta), 0.05) << "the last good level plays on";
    EXPECT_TRUE(Running());
    EXPECT_EQ(TestSupport::ReadFile(Path("log.txt")).find("Scene not loaded"), std::string::npos)
        << "a reload that fails is not a failed load";
}

} // namespace
