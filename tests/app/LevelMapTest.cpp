#include "app/MapPalette.h"
#include "tests/support/Program.h"
#include "tests/support/RgbPicture.h"
#include "tests/support/TestRuntime.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>

namespace {

using Runner::Rgb;
namespace Palette = Runner::MapPalette;

// The fixture's level: a copy of the first bundled level (build index 3; its track and dead
// zones run from z -5 to 110 and its dead zones' outer edges are at x -6 and 6) with its own
// coins and obstacles.
constexpr int kLevel = 3;
constexpr float kTrackStart = -5;
constexpr float kOuterEdge = 6;

struct Place {
    float x, z;
};
constexpr Place kCoins[] = {{-1.5f, 20}, {1.5f, 45}, {0, 75}};
constexpr Place kObstacles[] = {{1.5f, 30}, {-1.5f, 60}, {1.5f, 88}};

bool Same(Rgb a, Rgb b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

struct Map {
    int w = 0, h = 0;
    std::vector<unsigned char> pixels;
    // Read off the picture itself: where each column's dead zones start and end.
    struct Column {
        int left, right; // the outer edges of the dead zones
    };
    std::vector<Column> columns;
    int bottom = 0;
    float scale = 0;        // pixels per world unit
    float columnLength = 0; // world units per column

    static Map Load(const std::filesystem::path& file) {
        Map m;
        TestSupport::RgbPicture p = TestSupport::RgbPicture::Load(file);
        m.w = p.w;
        m.h = p.h;
        m.pixels = std::move(p.pixels);
        return m;
    }
    Rgb At(int x, int y) const {
        const unsigned char* p = &pixels[(static_cast<size_t>(y) * w + x) * 3];
        return {p[0], p[1], p[2]};
    }
    // Finds the columns from the dead zones: in a row across the middle of the page each
    // column shows two runs of their colour, the left one starting at x -6 and the right one
    // ending at x 6.
    bool FindColumns() {
        const int y = h / 2;
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < w; ++x) {
            if (Same(At(x, y), Palette::kDeadZone)) {
                const int start = x;
                while (x < w && Same(At(x, y), Palette::kDeadZone)) {
                    ++x;
                }
                runs.emplace_back(start, x);
            }
        }
        if (runs.empty() || runs.size() % 2 != 0) {
            return false;
        }
        for (size_t i = 0; i < runs.size(); i += 2) {
            columns.push_back({runs[i].first, runs[i + 1].second});
        }
        scale = static_cast<float>(columns[0].right - columns[0].left) / (2 * kOuterEdge);
        // The first column's dead zone runs from the track's start at the bottom to the
        // column's end at the top.
        const int x = columns[0].left + 2;
        int top = y, low = y;
        while (top > 0 && Same(At(x, top - 1), Palette::kDeadZone)) {
            --top;
        }
        while (low + 1 < h && Same(At(x, low + 1), Palette::kDeadZone)) {
            ++low;
        }
        bottom = low + 1;
        columnLength = static_cast<float>(bottom - top) / scale;
        return true;
    }
    // Where a place of the level is on the page.
    std::optional<std::pair<int, int>> PixelOf(Place p) const {
        const int c = static_cast<int>((p.z - kTrackStart) / columnLength);
        if (c < 0 || c >= static_cast<int>(columns.size())) {
            return std::nullopt;
        }
        const float along = p.z - kTrackStart - static_cast<float>(c) * columnLength;
        return std::pair{static_cast<int>(static_cast<float>(columns[static_cast<size_t>(c)].left) +
                                          (p.x + kOuterEdge) * scale),
                         static_cast<int>(static_cast<float>(bottom) - along * scale)};
    }
    // How many pixels within `r` of the place have the colour.
    int Count(Place p, int r, Rgb colour) const {
        const auto at = PixelOf(p);
        if (!at) {
            return -1;
        }
        int n = 0;
        for (int y = at->second - r; y <= at->second + r; ++y) {
            for (int x = at->first - r; x <= at->first + r; ++x) {
                n += x >= 0 && y >= 0 && x < w && y < h && Same(At(x, y), colour) ? 1 : 0;
            }
        }
        return n;
    }
};

// A copy of the bundled content whose level `kLevel` holds the fixture's coins and
// obstacles (and `extra` objects) instead of its own.
std::filesystem::path MakeFixture(const TestSupport::TempDir& dir,
                                  const std::vector<nlohmann::json>& extra = {}) {
    const auto content = dir.Path() / "content";
    std::filesystem::copy(TestSupport::BundledContent(), content,
                          std::filesystem::copy_options::recursive);
    const nlohmann::json project = nlohmann::json::parse(std::ifstream(content / "project.json"));
    const auto scene = content / project["scenes"][kLevel].get<std::string>();
    nlohmann::json level = nlohmann::json::parse(std::ifstream(scene));
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& o : level["objects"]) {
        const std::string name = o.value("name", "");
        if (name != "Coins" && name != "Obstacles" && name != "GarbagePack" && name != "Gate" &&
            name != "PosePoints") {
            kept.push_back(o);
        }
    }
    int n = 0;
    for (const Place& p : kCoins) {
        kept.push_back({{"prefab", "prefabs/Coin.json"},
                        {"name", "FixtureCoin" + std::to_string(++n)},
                        {"transform", {{"position", {p.x, 0.5, p.z}}}}});
    }
    for (const Place& p : kObstacles) {
        kept.push_back({{"prefab", "prefabs/Obstacle.json"},
                        {"name", "FixtureObstacle" + std::to_string(++n)},
                        {"transform", {{"position", {p.x, 0.4, p.z}}, {"scale", {1.4, 0.8, 1}}}}});
    }
    for (const auto& o : extra) {
        kept.push_back(o);
    }
    level["objects"] = kept;
    std::ofstream(scene) << level.dump(2);
    return content;
}

TEST(LevelMap, MarksTheCoinsAndObstaclesWhereTheyAre) {
    TestSupport::TempDir dir;
    const auto content = MakeFixture(dir);
    const auto maps = dir.Path() / "maps";
    const auto run = TestSupport::RunRunner({"check", "--content", content.string(), "--level",
                                             std::to_string(kLevel), "--map", maps.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(maps / "contact-sheet.png"));
    Map map = Map::Load(maps / "Level1.png");
    ASSERT_FALSE(map.pixels.empty()) << run.output;
    ASSERT_TRUE(map.FindColumns());
    ASSERT_GT(map.scale, 5) << "a track of 12 units fills a column several pixels wide";

    const int r = static_cast<int>(map.scale * 0.3f);
    for (const Place& coin : kCoins) {
        SCOPED_TRACE("coin at z " + std::to_string(coin.z));
        ASSERT_TRUE(map.PixelOf(coin));
        // The autopilot's path runs over the coins it takes: part of each is still seen.
        EXPECT_GT(map.Count(coin, r, Palette::kCoin), 4);
        EXPECT_EQ(map.Count({-coin.x, coin.z + 5}, r, Palette::kCoin), 0);
    }
    for (const Place& obstacle : kObstacles) {
        SCOPED_TRACE("obstacle at z " + std::to_string(obstacle.z));
        const int side = 2 * r + 1;
        EXPECT_GT(map.Count(obstacle, r, Palette::kObstacle), side * side / 2);
        EXPECT_EQ(map.Count({-obstacle.x, obstacle.z}, r, Palette::kObstacle), 0);
    }
}

// A level walled shut fails, and its map marks where and against what.
TEST(LevelMap, MarksWhereAFailedLevelFailed) {
    TestSupport::TempDir dir;
    const auto content =
        MakeFixture(dir, {{{"prefab", "prefabs/Obstacle.json"},
                           {"name", "Shut"},
                           {"transform", {{"position", {0, 0.4, 50}}, {"scale", {6, 0.8, 1}}}}}});
    const auto maps = dir.Path() / "maps";
    const auto run = TestSupport::RunRunner({"check", "--content", content.string(), "--level",
                                             std::to_string(kLevel), "--map", maps.string()});
    ASSERT_EQ(run.exitCode, 1) << run.output;
    Map map = Map::Load(maps / "Level1.png");
    ASSERT_FALSE(map.pixels.empty()) << run.output;
    ASSERT_TRUE(map.FindColumns());
    const int r = static_cast<int>(map.scale * 1.5f);
    EXPECT_GT(map.Count({0, 49}, r, Palette::kFailure), 10) << "a cross where it ended";
    EXPECT_EQ(map.Count({0, 20}, r, Palette::kFailure), 0);
    // The coin beyond the wall was never reached, so it is not counted as missed.
    EXPECT_EQ(map.Count(kCoins[2], r, Palette::kMissed), 0);
}

} // namespace
