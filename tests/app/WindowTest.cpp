#include "engine/store/SettingsStore.h"
#include "tests/support/Program.h"
#include "tests/support/RgbPicture.h"
#include "tests/support/TestRuntime.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

namespace {

// The height of the virtual display every window test runs on (TestSupport::VirtualDisplay,
// 1280 x 1024).
constexpr int kDisplayH = 1024;

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// A saved frame, read back; checks look at regions, never at exact pixels.
struct Frame {
    int w = 0;
    int h = 0;
    std::vector<unsigned char> pixels;

    static Frame Load(const std::filesystem::path& file) {
        TestSupport::RgbPicture p = TestSupport::RgbPicture::Load(file);
        return {p.w, p.h, std::move(p.pixels)};
    }
    bool Empty() const { return pixels.empty(); }
    Rgb At(int x, int y) const {
        const unsigned char* p = &pixels[(static_cast<size_t>(y) * w + x) * 3];
        return {p[0], p[1], p[2]};
    }
    // The share of pixels in the box (fractions of the frame) that pass.
    double Share(double x0, double y0, double x1, double y1,
                 const std::function<bool(Rgb)>& pass) const {
        int n = 0;
        int hits = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y) {
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) {
                ++n;
                hits += pass(At(x, y)) ? 1 : 0;
            }
        }
        return n == 0 ? 0.0 : static_cast<double>(hits) / n;
    }
    double Brightness(double x0, double y0, double x1, double y1) const {
        double sum = 0;
        int n = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y) {
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) {
                const Rgb c = At(x, y);
                sum += (c.r + c.g + c.b) / 3.0;
                ++n;
            }
        }
        return n == 0 ? 0.0 : sum / n;
    }
    // The bounding box (pixels) of the pixels that pass; x1 < x0 when none does.
    struct Box {
        int x0 = 1 << 30;
        int y0 = 1 << 30;
        int x1 = -1;
        int y1 = -1;
        int count = 0;
        double cx = 0;
    };
    // The extent of the rows and the columns that hold at least `atLeast` passing pixels,
    // so a few stray pixels elsewhere (a coin's rim) do not stretch it.
    glm::ivec2 Extent(const std::function<bool(Rgb)>& pass, int atLeast) const {
        std::vector<int> rows(static_cast<size_t>(h), 0);
        std::vector<int> cols(static_cast<size_t>(w), 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (pass(At(x, y))) {
                    ++rows[static_cast<size_t>(y)];
                    ++cols[static_cast<size_t>(x)];
                }
            }
        }
        auto span = [atLeast](const std::vector<int>& counts) {
            int first = -1;
            int last = -2;
            for (int i = 0; i < static_cast<int>(counts.size()); ++i) {
                if (counts[static_cast<size_t>(i)] >= atLeast) {
                    first = first < 0 ? i : first;
                    last = i;
                }
            }
            return last - first + 1;
        };
        return {span(cols), span(rows)};
    }
    Box Find(const std::function<bool(Rgb)>& pass) const {
        Box b;
        double sx = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (pass(At(x, y))) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                    sx += x;
                    ++b.count;
                }
            }
        }
        b.cx = b.count > 0 ? sx / b.count : 0;
        return b;
    }
};

// The character's torso: a saturated orange, lit or in shade.
bool Torso(Rgb c) {
    return c.r > 120 && c.r > c.g + 40 && c.g > c.b + 25 && c.b < 110;
}
// The figure's own colours, told apart from the gold of coins and the track's blue-grey:
// the orange shirt, the skin of head and arms, the deep blue trousers.
bool Figure(Rgb c) {
    if (c.b > 90 && c.b > 1.8 * c.r && c.b > 1.4 * c.g) {
        return true;
    }
    if (c.r < 120) {
        return false;
    }
    const double g = static_cast<double>(c.g) / c.r;
    const double b = static_cast<double>(c.b) / c.r;
    const bool shirt = g > 0.4 && g < 0.68 && b > 0.12 && b < 0.35;
    const bool skin = g > 0.72 && g < 0.9 && b > 0.55 && b < 0.8;
    return shirt || skin;
}
// The pause menu's panel (deep blue-grey) and its buttons (orange).
bool MenuPanel(Rgb c) {
    const bool panel = c.r < 60 && c.g < 66 && c.b < 80 && c.b > c.r;
    const bool button = c.r > 200 && c.g > 120 && c.g < 190 && c.b < 110;
    const bool text = c.r > 230 && c.g > 230 && c.b > 230;
    return panel || button || text;
}

class WindowHost : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TestSupport::HasVirtualDisplay()) {
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
        }
        // The pictures are checked against level 1's track: every run starts there.
        TestSupport::SaveLevelId(File("data"), TestSupport::BundledLevelId("Level1"));
    }

    std::filesystem::path File(const std::string& name) const { return dir_.Path() / name; }

    // Runs the program in a window on the virtual display; returns its exit status.
    int Play(std::vector<std::string> args, const std::string& windowScript = "",
             const std::string& environment = "") {
        args.insert(args.begin(), "play");
        args.insert(args.end(),
                    {"--data-dir", File("data").string(), "--log-file", File("log.txt").string()});
        if (!windowScript.empty()) {
            std::ofstream(File("window.json")) << windowScript;
            args.insert(args.end(), {"--window-script", File("window.json").string()});
        }
        const TestSupport::ProgramResult run =
            TestSupport::RunRunner(args, environment + TestSupport::VirtualDisplay());
        std::ofstream(File("out.txt")) << run.output;
        return run.exitCode;
    }
    std::string Log() const { return TestSupport::ReadFile(File("log.txt")); }
    std::string Shot(const std::string& name) const { return File(name).string(); }

    TestSupport::TempDir dir_;
};

// The program in a real window on a virtual display: it plays a script, draws the level
// and its interface, and saves a frame. The window opens at the largest 9:16 rectangle
// within 85 % of the display.
TEST_F(WindowHost, PlaysAScriptAndSavesAFrame) {
    const auto input = TestSupport::BundledContent() / "input" / "start-level.json";
    // Frames of 1/60 s of game time however busy the machine is: slow frames would run the
    // character into the first block and throw the figure out of the picture before frame 70.
    const std::string script = R"({"frameSeconds": 0.0166667, "events": []})";
    ASSERT_EQ(Play({"--frames", "80", "--screenshot", Shot("frame.png"), "--screenshot-frame", "70",
                    "--input", input.string()},
                   script),
              0)
        << TestSupport::ReadFile(File("out.txt"));
    EXPECT_NE(Log().find("info\tLevel start\n"), std::string::npos);

    const Frame f = Frame::Load(File("frame.png"));
    ASSERT_FALSE(f.Empty()) << "no readable PNG";
    EXPECT_EQ(f.h, static_cast<int>(kDisplayH * 0.85));
    EXPECT_NEAR(f.w, f.h * 9 / 16, 1);
    // More than a cleared screen: the track, the walls and the interface show.
    std::set<int> colours;
    for (size_t i = 0; i + 2 < f.pixels.size(); i += 97 * 3) {
        colours.insert((f.pixels[i] << 16) | (f.pixels[i + 1] << 8) | f.pixels[i + 2]);
    }
    EXPECT_GT(colours.size(), 5u);
    EXPECT_GT(f.Find(Torso).count, 50) << "the character is not drawn";
}

// Esc and a focus loss both freeze the game under the menu: nothing moves while it is
// open, the picture is dimmed, and only the player's own Resume (Esc) lets it go on.
TEST_F(WindowHost, EscAndFocusLossPauseUntilThePlayerResumes) {
    const std::string script = R"({"events": [
        {"frame": 10, "do": "mouse-down", "at": [244, 600]},
        {"frame": 12, "do": "mouse-up", "at": [244, 600]},
        {"frame": 40, "do": "screenshot", "file": ")" +
                               Shot("running.png") + R"("},
        {"frame": 41, "do": "key", "key": "escape"},
        {"frame": 45, "do": "screenshot", "file": ")" +
                               Shot("esc-a.png") + R"("},
        {"frame": 65, "do": "screenshot", "file": ")" +
                               Shot("esc-b.png") + R"("},
        {"frame": 66, "do": "key", "key": "escape"},
        {"frame": 90, "do": "screenshot", "file": ")" +
                               Shot("resumed.png") + R"("},
        {"frame": 91, "do": "focus", "focused": false},
        {"frame": 95, "do": "screenshot", "file": ")" +
                               Shot("away.png") + R"("},
        {"frame": 96, "do": "focus", "focused": true},
        {"frame": 120, "do": "screenshot", "file": ")" +
                               Shot("back.png") + R"("}
    ]})";
    ASSERT_EQ(Play({"--frames", "125"}, script), 0) << TestSupport::ReadFile(File("out.txt"));
    const Frame running = Frame::Load(File("running.png"));
    const Frame escA = Frame::Load(File("esc-a.png"));
    const Frame escB = Frame::Load(File("esc-b.png"));
    const Frame resumed = Frame::Load(File("resumed.png"));
    const Frame away = Frame::Load(File("away.png"));
    const Frame back = Frame::Load(File("back.png"));
    for (const Frame* f : {&running, &escA, &escB, &resumed, &away, &back}) {
        ASSERT_FALSE(f->Empty());
    }
    // The menu sits in the middle of the picture, and the game around it is dimmed.
    EXPECT_LT(running.Share(0.3, 0.4, 0.7, 0.55, MenuPanel), 0.5);
    EXPECT_GT(escA.Share(0.3, 0.4, 0.7, 0.55, MenuPanel), 0.9);
    EXPECT_LT(escA.Brightness(0, 0.8, 1, 1), running.Brightness(0, 0.8, 1, 1) * 0.75);
    // Twenty frames in the menu: not one pixel of the game moved.
    EXPECT_EQ(escA.pixels, escB.pixels);
    // Esc again resumed: the menu is gone and the level went on.
    EXPECT_LT(resumed.Share(0.3, 0.4, 0.7, 0.55, MenuPanel), 0.5);
    EXPECT_NE(resumed.pixels, escB.pixels);
    // A focus loss opens the menu, and the focus coming back leaves it open and the game
    // frozen until the player resumes.
    EXPECT_GT(away.Share(0.3, 0.4, 0.7, 0.55, MenuPanel), 0.9);
    EXPECT_EQ(away.pixels, back.pixels);
}

// A resize keeps the logical screen: the picture is pillarboxed into a wide window, and a
// drag in window points still steers the character.
TEST_F(WindowHost, AfterAResizeADragStillSteers) {
    // The 9:16 picture in a 1200 x 500 window is 281 points wide, centred at x = 600.
    const std::string script = R"({"frameSeconds": 0.0166667, "events": [
        {"frame": 5, "do": "resize", "size": [1200, 500]},
        {"frame": 30, "do": "mouse-down", "at": [600, 300]},
        {"frame": 31, "do": "mouse-up", "at": [600, 300]},
        {"frame": 40, "do": "screenshot", "file": ")" +
                               Shot("before.png") + R"("},
        {"frame": 41, "do": "mouse-down", "at": [590, 300]},
        {"frame": 43, "do": "mouse-move", "at": [610, 300]},
        {"frame": 45, "do": "mouse-move", "at": [630, 300]},
        {"frame": 47, "do": "mouse-move", "at": [650, 300]},
        {"frame": 75, "do": "screenshot", "file": ")" +
                               Shot("after.png") + R"("},
        {"frame": 76, "do": "mouse-up", "at": [650, 300]}
    ]})";
    ASSERT_EQ(Play({"--frames", "80", "--save-scene", File("scene.json").string()}, script), 0)
        << TestSupport::ReadFile(File("out.txt"));
    const Frame before = Frame::Load(File("before.png"));
    const Frame after = Frame::Load(File("after.png"));
    ASSERT_FALSE(before.Empty());
    ASSERT_FALSE(after.Empty());
    EXPECT_EQ(before.w, 1200);
    EXPECT_EQ(before.h, 500);
    // Bars left and right of the picture, nothing drawn on them.
    EXPECT_LT(before.Brightness(0, 0, 0.3, 1), 1.0);
    EXPECT_LT(before.Brightness(0.7, 0, 1, 1), 1.0);
    const auto was = before.Find(Torso);
    const auto now = after.Find(Torso);
    ASSERT_GT(was.count, 10);
    ASSERT_GT(now.count, 10);
    // The camera follows the character sideways, so the drag shows in the scene, not as a
    // move across the picture: 60 points of the 281 wide picture shift it by over a unit.
    const auto scene = nlohmann::json::parse(TestSupport::ReadFile(File("scene.json")));
    float shift = 0;
    for (const auto& o : scene["objects"]) {
        if (o["name"] == "Character") {
            shift = o["children"][0]["transform"]["position"][0].get<float>();
        }
    }
    EXPECT_GT(shift, 1.0f) << "the drag to the right did not move the character";
    EXPECT_GT(now.x0, static_cast<int>(1200 * 0.3));
    EXPECT_LT(now.x1, static_cast<int>(1200 * 0.7));
}

// The animator's blend is what the player sees: a drag up stretches the figure, arms up,
// taller than wide; a drag down squats it, arms out, wider than tall.
TEST_F(WindowHost, TheFigureStretchesAndSquatsWithTheDrag) {
    // Frames of 1/60 s of game time however busy the machine is: the figure must not reach
    // the first obstacle before the second picture.
    const std::string script = R"({"frameSeconds": 0.0166667, "events": [
        {"frame": 10, "do": "mouse-down", "at": [244, 600]},
        {"frame": 12, "do": "mouse-move", "at": [244, 520]},
        {"frame": 14, "do": "mouse-move", "at": [244, 420]},
        {"frame": 50, "do": "screenshot", "file": ")" +
                               Shot("tall.png") + R"("},
        {"frame": 52, "do": "mouse-move", "at": [244, 600]},
        {"frame": 54, "do": "mouse-move", "at": [244, 780]},
        {"frame": 90, "do": "screenshot", "file": ")" +
                               Shot("wide.png") + R"("}
    ]})";
    ASSERT_EQ(Play({"--frames", "92"}, script), 0) << TestSupport::ReadFile(File("out.txt"));
    glm::vec2 shapes[2];
    int shape = 0;
    for (const char* name : {"tall.png", "wide.png"}) {
        SCOPED_TRACE(name);
        Frame f = Frame::Load(File(name));
        ASSERT_FALSE(f.Empty());
        // Only the lower part of the picture, where the figure runs: the track ahead (the
        // garbage pack's crates, coins in the hide zone's tint) shares the figure's colours.
        f.pixels.erase(f.pixels.begin(),
                       f.pixels.begin() + static_cast<long>(f.w) * 3 * (f.h * 2 / 5));
        f.h -= f.h * 2 / 5;
        ASSERT_GT(f.Find(Figure).count, 200) << "no figure drawn";
        // Arms out at their own thickness are a few pixels high: columns with a few of the
        // figure's pixels count.
        const glm::ivec2 size = f.Extent(Figure, 3);
        const int w = size.x;
        const int h = size.y;
        shapes[shape++] = glm::vec2(size);
        if (std::string(name) == "tall.png") {
            EXPECT_GT(h, w * 1.2) << w << " x " << h;
        } else {
            EXPECT_GT(w, h * 1.2) << w << " x " << h;
        }
    }
    // Squatting makes the figure far wider for its height than stretching does.
    EXPECT_GT(shapes[1].x / shapes[1].y, 2.0f * shapes[0].x / shapes[0].y);
}

// `--autopilot` lets the autopilot play in the window, and without an audio device the
// game plays on silently, saying so once.
TEST_F(WindowHost, TheAutopilotPlaysInTheWindowWithoutSound) {
    const std::string script = R"({"frameSeconds": 0.0166667, "events": []})";
    ASSERT_EQ(Play({"--frames", "90", "--autopilot"}, script, "SDL_AUDIODRIVER=no-such-driver "), 0)
        << TestSupport::ReadFile(File("out.txt"));
    const std::string log = Log();
    EXPECT_NE(log.find("info\tLevel start\n"), std::string::npos) << log;
    const auto first = log.find("No audio device: the game plays without sound");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("No audio device", first + 1), std::string::npos) << "said twice";
}

// The console of a window run keeps to warnings and errors: a machine without a sound
// card gets the one line of the game's own, none of the sound library's, and the summary.
TEST_F(WindowHost, TheConsoleSaysOnceThatThereIsNoSound) {
    ASSERT_EQ(Play({"--frames", "5"}), 0) << TestSupport::ReadFile(File("out.txt"));
    const std::string out = TestSupport::ReadFile(File("out.txt"));
    EXPECT_EQ(out.find("ALSA lib"), std::string::npos) << out;
    EXPECT_EQ(out.find("info\t"), std::string::npos) << out;
    const auto count = [](const std::string& text) {
        int n = 0;
        for (size_t at = text.find("No audio device"); at != std::string::npos;
             at = text.find("No audio device", at + 1)) {
            ++n;
        }
        return n;
    };
    // Where the machine has a sound card there is no such line in either.
    EXPECT_LE(count(out), 1) << out;
    EXPECT_EQ(count(out), count(Log())) << out;
    EXPECT_NE(out.find("runner: levels played 0, beaten 0, failed 0, coins 0, frames 5\n"),
              std::string::npos)
        << out;
}

// Before the first press the start hint shows the hand sprite: a hand's shape (white with
// a dark outline, transparent around it), not a filled square.
TEST_F(WindowHost, TheStartHintShowsTheHandSprite) {
    const std::string script = R"({"events": [
        {"frame": 20, "do": "screenshot", "file": ")" +
                               Shot("start.png") + R"("}
    ]})";
    ASSERT_EQ(Play({"--frames", "22"}, script), 0) << TestSupport::ReadFile(File("out.txt"));
    const Frame f = Frame::Load(File("start.png"));
    ASSERT_FALSE(f.Empty());
    // The hand's rectangle: 150 x 200 of the 1080 x 1920 screen, centred 240 up.
    const double x0 = (540 - 75) / 1080.0;
    const double x1 = (540 + 75) / 1080.0;
    const double y0 = 1 - 340 / 1920.0;
    const double y1 = 1 - 140 / 1920.0;
    const double white =
        f.Share(x0, y0, x1, y1, [](Rgb c) { return c.r > 225 && c.g > 225 && c.b > 225; });
    const double outline =
        f.Share(x0, y0, x1, y1, [](Rgb c) { return c.r < 110 && c.g < 110 && c.b < 120; });
    EXPECT_GT(white, 0.2) << "no hand drawn";
    EXPECT_LT(white, 0.75) << "a filled rectangle, not a hand";
    EXPECT_GT(outline, 0.03) << "the hand has no outline";
}

} // namespace

namespace {

// Holding still into the block of level 1: before the press the figure stands on the
// track; after the hit (at about 4.4 s, frame 265) the fail panel dims a picture in which
// it was thrown on.
TEST_F(WindowHost, AHitOnAnObstacleThrowsTheFigure) {
    // Frames of 1/60 s of game time, so the scripted input meets the obstacle as it does
    // headless, however busy the machine is.
    const std::string script = R"({"frameSeconds": 0.0166667, "events": [
        {"frame": 20, "do": "screenshot", "file": ")" +
                               Shot("standing.png") + R"("},
        {"frame": 340, "do": "screenshot", "file": ")" +
                               Shot("hit.png") + R"("}
    ]})";
    const auto input = TestSupport::BundledContent() / "input" / "obstacle-fail.json";
    ASSERT_EQ(Play({"--frames", "345", "--input", input.string()}, script), 0)
        << TestSupport::ReadFile(File("out.txt"));
    EXPECT_NE(Log().find("info\tLevel failed\n"), std::string::npos);
    const Frame standing = Frame::Load(File("standing.png"));
    const Frame hit = Frame::Load(File("hit.png"));
    ASSERT_FALSE(standing.Empty());
    ASSERT_FALSE(hit.Empty());
    EXPECT_GT(standing.Find(Torso).count, 50) << "the figure is not drawn";
    EXPECT_LT(hit.Brightness(0, 0, 1, 1), standing.Brightness(0, 0, 1, 1) * 0.8);
}

// The readers' contrast between the lightest and the darkest pixels of a box of a frame
// (fractions of it): a text with its rim against what is directly behind it.
double TextContrast(const Frame& f, double x0, double y0, double x1, double y1) {
    std::vector<double> lum;
    auto linear = [](int v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    for (int y = static_cast<int>(y0 * f.h); y < static_cast<int>(y1 * f.h); ++y) {
        for (int x = static_cast<int>(x0 * f.w); x < static_cast<int>(x1 * f.w); ++x) {
            const Rgb c = f.At(x, y);
            lum.push_back(0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b));
        }
    }
    if (lum.size() < 100) {
        return 0;
    }
    std::sort(lum.begin(), lum.end());
    // The extremes, not single pixels: the brightest and the darkest 3 %.
    const size_t n = lum.size() * 3 / 100;
    double dark = 0, light = 0;
    for (size_t i = 0; i < n; ++i) {
        dark += lum[i];
        light += lum[lum.size() - 1 - i];
    }
    return (light / static_cast<double>(n) + 0.05) / (dark / static_cast<double>(n) + 0.05);
}

// The share of pixels in the box that stand out from their row: beside the track the far
// ground and the sky change only from row to row (the fog, the gradient), so what stands out
// there is something standing on the ground.
double StandingOut(const Frame& f, double x0, double y0, double x1, double y1) {
    int n = 0;
    int hits = 0;
    std::vector<int> row;
    for (int y = static_cast<int>(y0 * f.h); y < static_cast<int>(y1 * f.h); ++y) {
        row.clear();
        for (int x = static_cast<int>(x0 * f.w); x < static_cast<int>(x1 * f.w); ++x) {
            const Rgb c = f.At(x, y);
            row.push_back(c.r + c.g + c.b);
        }
        std::vector<int> sorted = row;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2),
                         sorted.end());
        const int median = sorted[sorted.size() / 2];
        for (const int v : row) {
            ++n;
            hits += std::abs(v - median) > 60 ? 1 : 0;
        }
    }
    return n == 0 ? 0.0 : static_cast<double>(hits) / n;
}

// The hit in the window: at the frame of impact the picture is the thrown figure's (no
// panel shade over it), a second later the fail panel covers it. The title and the balance
// at the impact, the panel's text and button after it, read at 4.5 : 1 or more against what
// is directly behind them.
TEST_F(WindowHost, TheHitIsSeenBeforeThePanelAndTheHudReads) {
    // Level 1 held still into its block: headless the body meets it in frame 267.
    const std::string script = R"({"frameSeconds": 0.0166667, "events": [
        {"frame": 267, "do": "screenshot", "file": ")" +
                               Shot("impact.png") + R"("},
        {"frame": 328, "do": "screenshot", "file": ")" +
                               Shot("later.png") + R"("}
    ]})";
    const auto input = TestSupport::BundledContent() / "input" / "obstacle-fail.json";
    ASSERT_EQ(Play({"--frames", "330", "--input", input.string()}, script), 0)
        << TestSupport::ReadFile(File("out.txt"));
    const Frame impact = Frame::Load(File("impact.png"));
    const Frame later = Frame::Load(File("later.png"));
    ASSERT_FALSE(impact.Empty());
    ASSERT_FALSE(later.Empty());
    EXPECT_LT(later.Brightness(0, 0.15, 1, 1), impact.Brightness(0, 0.15, 1, 1) * 0.75)
        << "the panel's shade is not there a second later, or was there at the impact";
    EXPECT_GE(TextContrast(impact, 0.2, 0.05, 0.8, 0.09), 4.5) << "the title";
    EXPECT_GE(TextContrast(impact, 0.84, 0.015, 0.96, 0.055), 4.5) << "the balance";
    // Under the panel's shade the HUD is dimmed on purpose; the panel's own text reads.
    EXPECT_GE(TextContrast(later, 0.2, 0.37, 0.8, 0.43), 4.5) << "the panel's text";
    EXPECT_GE(TextContrast(later, 0.3, 0.58, 0.7, 0.63), 4.5) << "the button's caption";
}

// The finish and two late levels of other palettes in the window: the world beside the
// track stands out from the far ground on both sides (scenery is drawn), and the finish
// panel's text and tally and the late levels' titles read at 4.5 : 1 or more over it.
TEST_F(WindowHost, TheFinishAndTwoLateLevelsShowTheirWorldAndTheHudReads) {
    // Level 1 run to its finish: the line is crossed near frame 630; confetti is up and the
    // tally counting by 675.
    const std::string finish = R"({"frameSeconds": 0.0166667, "events": [
        {"frame": 675, "do": "screenshot", "file": ")" +
                               Shot("finish.png") + R"("}]})";
    const auto input = TestSupport::BundledContent() / "input" / "finish-and-next.json";
    ASSERT_EQ(Play({"--frames", "680", "--input", input.string()}, finish), 0)
        << TestSupport::ReadFile(File("out.txt"));
    const Frame atFinish = Frame::Load(File("finish.png"));
    ASSERT_FALSE(atFinish.Empty());
    EXPECT_GE(TextContrast(atFinish, 0.2, 0.37, 0.8, 0.43), 4.5) << "the panel's title";
    EXPECT_GE(TextContrast(atFinish, 0.3, 0.46, 0.7, 0.52), 4.5) << "the coins counted up";
    EXPECT_GT(StandingOut(atFinish, 0, 0.18, 0.3, 0.32), 0.03) << "scenery left of the arch";
    EXPECT_GT(StandingOut(atFinish, 0.7, 0.18, 1, 0.32), 0.03) << "scenery right of the arch";

    for (const char* level : {"Level9", "Level10"}) {
        TestSupport::SaveLevelId(File("data"), TestSupport::BundledLevelId(level));
        const std::string file = Shot(std::string(level) + ".png");
        const std::string script = R"({"frameSeconds": 0.0166667, "events": [
            {"frame": 115, "do": "screenshot", "file": ")" +
                                   file + R"("}]})";
        ASSERT_EQ(Play({"--frames", "120", "--autopilot"}, script), 0)
            << level << ": " << TestSupport::ReadFile(File("out.txt"));
        const Frame f = Frame::Load(file);
        ASSERT_FALSE(f.Empty()) << level;
        EXPECT_GE(TextContrast(f, 0.2, 0.05, 0.8, 0.09), 4.5) << level << ": the title";
        EXPECT_GT(StandingOut(f, 0, 0.18, 0.3, 0.32), 0.03) << level << ": scenery on the left";
        EXPECT_GT(StandingOut(f, 0.7, 0.18, 1, 0.32), 0.03) << level << ": scenery on the right";
    }
}

// F2 shows the frame-rate box at the top left once a second of real time has been measured,
// and F2 again hides it.
TEST_F(WindowHost, F2ShowsAndHidesTheFrameRateBox) {
    const std::string script = R"({"events": [
        {"frame": 20, "do": "screenshot", "file": ")" +
                               Shot("plain.png") + R"("},
        {"frame": 21, "do": "key", "key": "f2"},
        {"frame": 110, "do": "screenshot", "file": ")" +
                               Shot("shown.png") + R"("},
        {"frame": 111, "do": "key", "key": "f2"},
        {"frame": 115, "do": "screenshot", "file": ")" +
                               Shot("hidden.png") + R"("}
    ]})";
    ASSERT_EQ(Play({"--frames", "118"}, script), 0) << TestSupport::ReadFile(File("out.txt"));
    const Frame plain = Frame::Load(File("plain.png"));
    const Frame shown = Frame::Load(File("shown.png"));
    const Frame hidden = Frame::Load(File("hidden.png"));
    for (const Frame* f : {&plain, &shown, &hidden}) {
        ASSERT_FALSE(f->Empty());
    }
    // The box is at least 200 points wide: its dark panel covers the top-left corner.
    auto panel = [](Rgb c) { return c.r < 40 && c.g < 40 && c.b < 40; };
    const double corner = 200.0 / plain.w * 0.9;
    EXPECT_LT(plain.Share(0, 0, corner, 0.02, panel), 0.2);
    EXPECT_GT(shown.Share(0, 0, corner, 0.02, panel), 0.6);
    // Text in it: light pixels on the panel's first line.
    auto text = [](Rgb c) { return c.r > 180 && c.g > 180 && c.b > 180; };
    EXPECT_GT(shown.Share(0, 0, corner, 0.03, text), 0.01);
    EXPECT_LT(hidden.Share(0, 0, corner, 0.02, panel), 0.2);
}

// The menu hears the script's mouse where the script puts it (the display's own pointer,
// which sits over "Restart level" on the virtual display, is not used): Settings opens its
// page, a click there sets Mute, and Resume goes back to the game without a restart.
TEST_F(WindowHost, ScriptedClicksReachThePauseMenu) {
    // The buttons of the menu in the 489 x 870 window of the virtual display, in points.
    const std::string script = R"({"events": [
        {"frame": 30, "do": "key", "key": "escape"},
        {"frame": 35, "do": "mouse-down", "at": [244, 496]},
        {"frame": 36, "do": "mouse-up", "at": [244, 496]},
        {"frame": 40, "do": "mouse-down", "at": [72, 352]},
        {"frame": 41, "do": "mouse-up", "at": [72, 352]},
        {"frame": 45, "do": "key", "key": "escape"},
        {"frame": 50, "do": "mouse-down", "at": [244, 354]},
        {"frame": 51, "do": "mouse-up", "at": [244, 354]}
    ]})";
    ASSERT_EQ(Play({"--frames", "100"}, script), 0) << TestSupport::ReadFile(File("out.txt"));
    const auto settings =
        nlohmann::json::parse(TestSupport::ReadFile(File("data") / "settings.json"));
    EXPECT_EQ(settings["ints"].value("Mute", 0), 1) << settings;
    EXPECT_EQ(Log().find("Restart level"), std::string::npos) << Log();
    // Frames 30 to 51 are the menu's; the other 78 are the game's.
    const std::string out = TestSupport::ReadFile(File("out.txt"));
    EXPECT_NE(out.find(", frames 78\n"), std::string::npos) << out;
}

// F2's frame-rate box shows over the pause menu too (the game's frames stop, its overlay
// does not), and an idle menu shows the same picture frame after frame.
TEST_F(WindowHost, TheFrameRateBoxShowsOverThePauseMenu) {
    const std::string script = R"({"events": [
        {"frame": 21, "do": "key", "key": "f2"},
        {"frame": 100, "do": "key", "key": "escape"},
        {"frame": 105, "do": "screenshot", "file": ")" +
                               Shot("paused.png") + R"("},
        {"frame": 140, "do": "screenshot", "file": ")" +
                               Shot("later.png") + R"("}
    ]})";
    ASSERT_EQ(Play({"--frames", "142"}, script), 0) << TestSupport::ReadFile(File("out.txt"));
    const Frame paused = Frame::Load(File("paused.png"));
    const Frame later = Frame::Load(File("later.png"));
    ASSERT_FALSE(paused.Empty());
    ASSERT_FALSE(later.Empty());
    EXPECT_GT(paused.Share(0.3, 0.4, 0.7, 0.55, MenuPanel), 0.9) << "the menu is not shown";
    auto panel = [](Rgb c) { return c.r < 40 && c.g < 40 && c.b < 40; };
    auto text = [](Rgb c) { return c.r > 180 && c.g > 180 && c.b > 180; };
    const double corner = 200.0 / paused.w * 0.9;
    EXPECT_GT(paused.Share(0, 0, corner, 0.02, panel), 0.6) << "no frame-rate box";
    EXPECT_GT(paused.Share(0, 0, corner, 0.03, text), 0.01) << "no text in the box";
    EXPECT_EQ(paused.pixels, later.pixels);
}

// With a window manager on the virtual display (evilwm, driven by wmctrl as a player's key
// or title bar button would): the game's own fullscreen request at the start, answered by
// the window manager, is not taken for the window manager's doing; the window manager
// taking the window out of fullscreen, and then putting it back, each turns the saved
// setting once, while the game plays.
TEST_F(WindowHost, TheFullscreenSettingFollowsTheWindowManager) {
    if (TestSupport::RunShell("command -v evilwm && command -v wmctrl").exitCode != 0) {
        GTEST_SKIP() << "evilwm or wmctrl is not installed (scripts/install-deps.sh installs them)";
    }
    {
        Engine::SettingsStore store(File("data") / "settings.json");
        store.SetInt("Fullscreen", 1);
        ASSERT_TRUE(store.FlushIfDirty());
    }
    // Each step waits for the one before it to be seen (the window manager's geometry, the
    // game's log, the saved file), never for a fixed time; "await" gives up after 30 s. The
    // geometry alone is not enough: a game slow to read its events (a loaded machine) would
    // find the window already windowed again, never having seen it fullscreen, and could
    // not tell the window manager's change from a request refused.
    std::ofstream(File("steps.sh")) << R"sh(set -u
runner=$1 data=$2 log=$3
await() { for _ in $(seq 600); do eval "$1" && return 0; sleep 0.05; done; echo "gave up: $1"; return 1; }
evilwm -fn fixed >/dev/null 2>&1 & wm=$!
trap 'kill $wm' EXIT
await 'wmctrl -m >/dev/null 2>&1' || exit 1
"$runner" play --window --autopilot --data-dir "$data" --log-file "$log" & game=$!
geometry() { wmctrl -l -G | awk '$NF == "Runner" { print $5 "x" $6 }'; }
saved() { grep -q "\"Fullscreen\": $1" "$data/settings.json"; }
seen() { grep -q "The window system shows the window $1" "$log"; }
await '[ "$(geometry)" = 1280x1024 ]' && await 'seen fullscreen' &&
  wmctrl -r Runner -b remove,fullscreen && await 'saved 0' &&
  wmctrl -r Runner -b add,fullscreen && await 'saved 1'
ok=$?
kill -TERM $game; wait $game; echo "game $?"
exit $ok
)sh";
    const TestSupport::ProgramResult run = TestSupport::RunProgram(
        "bash",
        {File("steps.sh").string(), RUNNER_BINARY, File("data").string(), File("log.txt").string()},
        TestSupport::VirtualDisplay());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Stopped by SIGTERM, the settings written as after any frame.
    EXPECT_NE(run.output.find("game 143"), std::string::npos) << run.output;
    const std::string log = Log();
    const std::string left = "Fullscreen left outside the game: the setting follows";
    const std::string entered = "Fullscreen entered outside the game: the setting follows";
    const size_t first = log.find(left);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(left, first + 1), std::string::npos) << log;
    ASSERT_NE(log.find(entered), std::string::npos) << log;
    EXPECT_GT(log.find(entered), first) << log;
    EXPECT_EQ(log.find(entered, log.find(entered) + 1), std::string::npos) << log;
    const auto settings =
        nlohmann::json::parse(TestSupport::ReadFile(File("data") / "settings.json"));
    EXPECT_EQ(settings["ints"].value("Fullscreen", 0), 1) << settings;
}

// The window's state list is read whole: the fullscreen state after 70 others (more than one
// read of the list brings) is still seen, and the setting follows it. Set on the window as a
// window manager sets it (through libX11, as xprop sets one atom only), with no window
// manager there to set it otherwise.
TEST_F(WindowHost, TheFullscreenStateIsFoundAnywhereInTheWindowsStates) {
    if (TestSupport::RunShell("command -v xwininfo").exitCode != 0) {
        GTEST_SKIP() << "xwininfo is not installed (scripts/install-deps.sh installs it)";
    }
    {
        Engine::SettingsStore store(File("data") / "settings.json");
        store.SetInt("Fullscreen", 0);
        ASSERT_TRUE(store.FlushIfDirty());
    }
    std::ofstream(File("states.py")) << R"py(import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                              ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
names = [f"_RUNNER_TEST_STATE_{i}" for i in range(70)] + ["_NET_WM_STATE_FULLSCREEN"]
atoms = (ctypes.c_ulong * len(names))(*[x.XInternAtom(d, n.encode(), 0) for n in names])
XA_ATOM, REPLACE = 4, 0
x.XChangeProperty(d, int(sys.argv[1], 0), x.XInternAtom(d, b"_NET_WM_STATE", 0), XA_ATOM, 32,
                  REPLACE, atoms, len(names))
x.XCloseDisplay(d)
)py";
    std::ofstream(File("steps.sh")) << R"sh(set -u
runner=$1 data=$2 log=$3 states=$4
await() { for _ in $(seq 600); do eval "$1" && return 0; sleep 0.05; done; echo "gave up: $1"; return 1; }
"$runner" play --window --autopilot --data-dir "$data" --log-file "$log" & game=$!
window() { xwininfo -name Runner 2>/dev/null | awk '/Window id:/ { print $4 }'; }
saved() { grep -q "\"Fullscreen\": $1" "$data/settings.json"; }
await '[ -n "$(window)" ]' && await 'grep -q "Level start" "$log"' &&
  python3 "$states" "$(window)" && await 'saved 1'
ok=$?
kill -TERM $game; wait $game; echo "game $?"
exit $ok
)sh";
    const TestSupport::ProgramResult run =
        TestSupport::RunProgram("bash",
                                {File("steps.sh").string(), RUNNER_BINARY, File("data").string(),
                                 File("log.txt").string(), File("states.py").string()},
                                TestSupport::VirtualDisplay());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(Log().find("Fullscreen entered outside the game: the setting follows"),
              std::string::npos)
        << Log();
}

} // namespace
