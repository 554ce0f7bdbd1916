/*
 * Records one played level and draws it as a page seen from above, with the character's path over
 * it. ReadLevel copies what is worth drawing from the scene into items, Follow adds a step of the
 * path, and Failed and Ended note how the run went; Draw then works from those records alone, so
 * it can run after the game is gone. PlaceTrack picks the scale and cuts the track into columns,
 * and Layout::ToPage turns world x and z into pixels for one column. Items are sorted by the value
 * of their Kind, so the order of that enum decides what covers what. DrawContactSheet puts
 * shrunken pages side by side.
 */
#include "app/LevelMap.h"

#include "app/BitmapFont.h"
#include "app/MapPalette.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/TriggerRelay.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Project.h"
#include "game/Game/Coin.h"
#include "game/Misc/LeftRightMovement.h"
#include "game/Morphing/Guide/PosePoint.h"
#include "game/Obstacles/GarbagePack.h"
#include "game/Running/DeadZone.h"
#include "game/Running/Finish.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace Runner {

using namespace MapPalette;

namespace {

// An A4 page at 150 dots per inch.
constexpr int kPageWidth = 1240;
// The bands add up from the top: header 0 to 100, track 100 to 1474, then 30 pixels for the column
// labels and 250 for the legend.
constexpr int kPageHeight = 1754;
constexpr int kMargin = 40;
constexpr int kHeader = 100;
// Holds 7 legend rows of 30 pixels, starting 10 pixels down. The last swatch ends at y 1714, which
// leaves the margin below it.
constexpr int kLegend = 250;
constexpr int kColumnGap = 48;
// The most columns a page cuts the track into; the count that gives the largest scale wins.
constexpr int kMaxColumns = 12;

// What a trigger relay is for, by the operation it calls first.
LevelMap::Kind RelayKind(const Engine::TriggerRelay& relay) {
    // Calls with other operations are passed over, so a relay that first does something else and
    // then "StartJump" is still a pad. The plain Relay kind is left for one with none of the
    // three.
    for (const auto& call : relay.OnEnter()) {
        if (call.operation == "StartJump") {
            return LevelMap::Kind::Pad;
        }
        if (call.operation == "UpdateShock") {
            return LevelMap::Kind::SlowZone;
        }
        if (call.operation == "StopFollow") {
            return LevelMap::Kind::CameraStop;
        }
    }
    return LevelMap::Kind::Relay;
}

// The kind an object with a box is drawn as, or nothing when it is not shown. The order of the
// tests matters: a component says more than a layer, so a finish or a dead zone is recognised
// before its relay or layer is looked at.
std::optional<LevelMap::Kind> KindOf(const Engine::SceneObject& o, const Engine::Project& project,
                                     const Engine::BoxCollider& box) {
    if (o.GetComponent<Running::Finish>() != nullptr) {
        return LevelMap::Kind::Finish;
    }
    if (o.GetComponent<Running::DeadZone>() != nullptr) {
        return LevelMap::Kind::DeadZone;
    }
    if (o.GetComponent<Obstacles::GarbagePack>() != nullptr) {
        return LevelMap::Kind::Pack;
    }
    // A relay on a solid box is not treated as a trigger and falls through to the layers below.
    if (const auto* relay = o.GetComponent<Engine::TriggerRelay>();
        relay != nullptr && box.IsTrigger()) {
        return RelayKind(*relay);
    }
    // Any other trigger cannot be run into, so it must not reach the layer tests, which would draw
    // it as a wall or an obstacle.
    if (box.IsTrigger()) {
        return std::nullopt;
    }
    const int layer = o.Layer();
    if (layer == project.LayerIndex("Ground")) {
        return LevelMap::Kind::Track;
    }
    if (layer == project.LayerIndex("Wall")) {
        return LevelMap::Kind::Wall;
    }
    if (layer == project.LayerIndex("Obstacle")) {
        return LevelMap::Kind::Obstacle;
    }
    return std::nullopt;
}

// Where the page puts the track: the length cut into columns drawn side by side, each from
// its start at the bottom to its end at the top, all at one scale.
struct Layout {
    // These bounds remain in use when a level has no items, so the page still gets a valid scale.
    float xMin = -6, xMax = 6, zMin = 0, zMax = 1;
    int columns = 1;
    float scale = 1; // pixels a world unit
    float columnLength = 1;
    int top = 0, bottom = 0;

    float ColumnLeft(int c) const {
        // A slot is a column plus the gap after it. The last column needs no gap, so one is added
        // to the page's inner width of 1160 before dividing: with 4 columns a slot is 1208 / 4 =
        // 302 pixels, of which 254 can be drawn on. A track narrower than that is centred in them.
        const float slot = (kPageWidth - 2.0f * kMargin + kColumnGap) / static_cast<float>(columns);
        const float width = (xMax - xMin) * scale;
        return kMargin + slot * static_cast<float>(c) + (slot - kColumnGap - width) * 0.5f;
    }
    float ColumnRight(int c) const { return ColumnLeft(c) + (xMax - xMin) * scale; }
    float ColumnStart(int c) const { return zMin + columnLength * static_cast<float>(c); }
    // Page y grows downwards, so z is taken away from the bottom. Nothing is clamped: a place
    // outside column `c` lands above or below it, and Draw relies on the clip to cut it off.
    glm::vec2 ToPage(int c, float x, float z) const {
        return {ColumnLeft(c) + (x - xMin) * scale,
                static_cast<float>(bottom) - (z - ColumnStart(c)) * scale};
    }
};

// Finds the bounds of all items, swings included, and then the number of columns that shows them
// largest.
Layout PlaceTrack(const std::vector<LevelMap::Item>& items) {
    Layout layout;
    bool any = false;
    for (const auto& item : items) {
        // The first item replaces the default bounds; otherwise they would always be part of the
        // result, and a track starting at z 50 would be drawn from 0.
        if (!any) {
            layout.xMin = item.box.lo.x;
            layout.xMax = item.box.hi.x;
            layout.zMin = item.box.lo.z;
            layout.zMax = item.box.hi.z;
            any = true;
        }
        layout.xMin = std::min(layout.xMin, item.box.lo.x - item.swing);
        layout.xMax = std::max(layout.xMax, item.box.hi.x + item.swing);
        layout.zMin = std::min(layout.zMin, item.box.lo.z);
        layout.zMax = std::max(layout.zMax, item.box.hi.z);
    }
    // Scenery far beside the track would shrink it to a thread: a corridor is a few units.
    layout.xMin = std::max(layout.xMin, -12.0f) - 0.5f;
    // The half unit on both sides keeps the edge of the track off the column's frame.
    layout.xMax = std::min(layout.xMax, 12.0f) + 0.5f;
    // At least one unit long, since the length is divided by below.
    layout.zMax = std::max(layout.zMax, layout.zMin + 1);
    layout.top = kHeader;
    layout.bottom = kPageHeight - kLegend - 30;
    const float width = layout.xMax - layout.xMin;
    const float length = layout.zMax - layout.zMin;
    const float height = static_cast<float>(layout.bottom - layout.top);
    layout.scale = 0;
    // More columns leave less width for each but more height for the whole track, and the smaller
    // of the two scales counts. For a track 13 wide and 200 long, 2 columns give min(42.8, 13.7),
    // 3 give min(27.3, 20.6) and 4 give min(19.5, 27.5), so 3 columns win at 20.6 pixels a unit. A
    // slot at the limit of 12 columns is still about 52 pixels, so the scale stays positive.
    for (int k = 1; k <= kMaxColumns; ++k) {
        const float slot =
            (kPageWidth - 2.0f * kMargin + kColumnGap) / static_cast<float>(k) - kColumnGap;
        const float scale = std::min(slot / width, height * static_cast<float>(k) / length);
        // On a tie the smaller number of columns stays.
        if (scale > layout.scale) {
            layout.scale = scale;
            layout.columns = k;
        }
    }
    layout.columnLength = length / static_cast<float>(layout.columns);
    return layout;
}

void DrawShape(Picture& page, glm::vec2 foot, glm::vec2 shape, float size) {
    // The character's outline: taller or wider as it is stretched, its top moved by the lean.
    const float height = size * (1.0f + 0.5f * shape.y);
    const float width = size * 0.5f * (1.0f - 0.5f * shape.y);
    page.Line(foot, foot + glm::vec2(shape.x * size * 0.5f, -height), ShapeColour(shape), width);
}

// Draws one item into column `c`. Since z points up the page, `lo.y` is the larger of the two page
// heights. An item may reach past the column; the caller has set the clip.
void DrawItem(Picture& page, const Layout& layout, int c, const LevelMap::Item& item) {
    const glm::vec2 lo = layout.ToPage(c, item.box.lo.x, item.box.lo.z);
    const glm::vec2 hi = layout.ToPage(c, item.box.hi.x, item.box.hi.z);
    const float s = layout.scale;
    switch (item.kind) {
    case LevelMap::Kind::Track:
        page.Fill(lo, hi, kTrack);
        break;
    case LevelMap::Kind::Wall:
        page.Fill(lo, hi, kWall);
        break;
    case LevelMap::Kind::DeadZone:
        page.Fill(lo, hi, kDeadZone);
        break;
    case LevelMap::Kind::Obstacle:
        if (item.swing > 0) {
            // The band it sweeps, and its swing as a line with ends.
            const glm::vec2 a = layout.ToPage(c, item.box.lo.x - item.swing, item.box.lo.z);
            const glm::vec2 b = layout.ToPage(c, item.box.hi.x + item.swing, item.box.hi.z);
            page.Fill(a, b, kObstacle, 0.25f);
            const float y = (a.y + b.y) * 0.5f;
            // The swing is measured from the middle of the box where it stood when the level was
            // read, and the solid box is filled last so that it lies over its band.
            const float mid = (lo.x + hi.x) * 0.5f;
            const float reach = item.swing * s;
            page.Line({mid - reach, y}, {mid + reach, y}, kInk, 2);
            page.Line({mid - reach, a.y}, {mid - reach, b.y}, kInk, 2);
            page.Line({mid + reach, a.y}, {mid + reach, b.y}, kInk, 2);
        }
        page.Fill(lo, hi, kObstacle);
        break;
    case LevelMap::Kind::Pack: {
        page.Fill(lo, hi, kPack);
        page.Line(lo, hi, kInk, 2);
        page.Line({lo.x, hi.y}, {hi.x, lo.y}, kInk, 2);
        break;
    }
    // A coin is stored as a point, so `lo` equals `hi` and its size comes from the scale, with 3
    // pixels as the least that can be seen. The larger dark disc beneath leaves an outline.
    case LevelMap::Kind::Coin: {
        const glm::vec2 at = (lo + hi) * 0.5f;
        const float r = std::max(3.0f, 0.3f * s);
        page.Disc(at, r + 1, kInk);
        page.Disc(at, r, kCoin);
        break;
    }
    // A dashed line across the whole column, as the pose is asked for at this z wherever the
    // character runs. The shape wanted and its two numbers stand at the left end.
    case LevelMap::Kind::PosePoint: {
        const float y = lo.y;
        const float left = layout.ColumnLeft(c), right = layout.ColumnRight(c);
        // 5 pixels of line and 5 of gap; the last dash is cut at the column's edge.
        for (float x = left; x < right; x += 10) {
            page.Line({x, y}, {std::min(x + 5, right), y}, kPosePoint, 2);
        }
        DrawShape(page, {left + 0.8f * s, y - 2}, item.pose, std::max(10.0f, 1.2f * s));
        page.Text(static_cast<int>(left + 1.6f * s), static_cast<int>(y) - 18,
                  fmt::format("{:.1f},{:.1f}", item.pose.x, item.pose.y), kPosePoint, 2);
        break;
    }
    case LevelMap::Kind::Pad:
        page.Fill(lo, hi, kPad);
        break;
    case LevelMap::Kind::SlowZone:
        page.Fill(lo, hi, kSlowZone, 0.8f);
        break;
    // Drawn as a line through the middle of the box, whatever its depth, so that a very thin
    // trigger still shows. The wider dark line under the coloured one gives it an edge.
    case LevelMap::Kind::CameraStop:
    case LevelMap::Kind::Relay: {
        const Rgb colour = item.kind == LevelMap::Kind::CameraStop ? kCameraStop : kRelay;
        const float y = (lo.y + hi.y) * 0.5f;
        page.Line({lo.x, y}, {hi.x, y}, kInk, 6);
        page.Line({lo.x, y}, {hi.x, y}, colour, 3);
        // The last part of the path. Without a '/' rfind gives npos, and adding 1 wraps to 0, so
        // the whole path is kept.
        const std::string name = item.path.substr(item.path.rfind('/') + 1);
        page.Text(static_cast<int>(hi.x) - Picture::TextWidth(name, 2) - 2,
                  static_cast<int>(y) - 20, name, kInk, 2);
        break;
    }
    case LevelMap::Kind::Finish: {
        // A chequered band.
        const float cell = std::max(4.0f, 0.5f * s);
        // The loops below run from small to large, while `lo.y` is below `hi.y` on the page, so
        // the corners have to be put in order first.
        const glm::vec2 a = glm::min(lo, hi), b = glm::max(lo, hi);
        int row = 0;
        for (float y = a.y; y < b.y; y += cell, ++row) {
            int column = 0;
            for (float x = a.x; x < b.x; x += cell, ++column) {
                // Cells at the far edges are cut, so the band keeps the size of its box.
                page.Fill({x, y}, {std::min(x + cell, b.x), std::min(y + cell, b.y)},
                          (row + column) % 2 ? kInk : kCameraStop);
            }
        }
        break;
    }
    }
}

// Two diagonals of a square with `r` as half its side.
void DrawCross(Picture& page, glm::vec2 at, float r, Rgb colour, float width) {
    page.Line(at - glm::vec2(r), at + glm::vec2(r), colour, width);
    page.Line(at + glm::vec2(-r, r), at + glm::vec2(r, -r), colour, width);
}

struct LegendEntry {
    const char* label;
    Rgb colour;
};

void DrawLegend(Picture& page) {
    static constexpr LegendEntry kEntries[] = {
        {"track", kTrack},
        {"wall", kWall},
        {"dead zone", kDeadZone},
        {"obstacle (band: its swing)", kObstacle},
        {"garbage pack", kPack},
        {"coin", kCoin},
        {"coin missed (x)", kMissed},
        {"pose point (its shape)", kPosePoint},
        {"jump pad", kPad},
        {"slowing zone", kSlowZone},
        {"camera stop", kCameraStop},
        {"other relay", kRelay},
        {"failed here (x)", kFailure},
        {"path: rest", kRest},
        {"path: tall", kTall},
        {"path: wide", kWide},
        {"path: lean left", kLeanLeft},
        {"path: lean right", kLeanRight},
    };
    // Has to agree with the place that PlaceTrack leaves free through kLegend.
    const int top = kPageHeight - kLegend + 10;
    page.Line({kMargin, static_cast<float>(top - 12)},
              {kPageWidth - kMargin, static_cast<float>(top - 12)}, kInk, 1);
    // Entries fill a column from top to bottom before the next. Number 8, the jump pad, goes to
    // column 8 / 7 = 1 and row 8 % 7 = 1. Three columns of 7 hold up to 21 entries; more would
    // start a fourth, past the page's edge.
    constexpr int kPerColumn = 7;
    constexpr int kColumnWidth = (kPageWidth - 2 * kMargin) / 3;
    int i = 0;
    for (const LegendEntry& e : kEntries) {
        const int x = kMargin + (i / kPerColumn) * kColumnWidth;
        const int y = top + (i % kPerColumn) * 30;
        const glm::vec2 lo(static_cast<float>(x), static_cast<float>(y));
        page.Fill(lo, lo + glm::vec2(36, 20), e.colour);
        page.Frame(lo, lo + glm::vec2(36, 20), kInk);
        page.Text(x + 48, y + 2, e.label, kInk, 2);
        ++i;
    }
}

} // namespace

// The colour for a shape, used for the path and for the pose points' figures. The sign of y
// chooses tall or wide and the sign of x chooses the lean, so at most two of the four parts are
// above zero.
Rgb ShapeColour(glm::vec2 shape) {
    const float tall = std::max(shape.y, 0.0f), wide = std::max(-shape.y, 0.0f);
    const float left = std::max(-shape.x, 0.0f), right = std::max(shape.x, 0.0f);
    const float sum = tall + wide + left + right;
    if (sum <= 0) {
        return kRest;
    }
    // Each pure shape's colour in proportion; the rest fills what a weak shape leaves.
    const float full = std::max(sum, 1.0f);
    // The weights add up to 1. A weak shape of y = 0.4 gives 0.4 tall and 0.6 rest; a strong one
    // of x = 0.5, y = 1.5 has the sum 2 and gives 0.75 tall, 0.25 lean right and no rest.
    float r = 0, g = 0, b = 0;
    const auto add = [&](Rgb c, float w) {
        r += c.r * w;
        g += c.g * w;
        b += c.b * w;
    };
    add(kTall, tall / full);
    add(kWide, wide / full);
    add(kLeanLeft, left / full);
    add(kLeanRight, right / full);
    add(kRest, 1.0f - sum / full);
    // Rounds to the nearest value rather than down; the clamp catches a sum that float rounding
    // pushes just outside a byte.
    const auto byte = [](float v) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    return {byte(r), byte(g), byte(b)};
}

// Takes the level as it stands at the moment of the call, so it belongs before the run has taken
// coins or moved things. Objects switched off and those on the debris layer are left out.
void LevelMap::ReadLevel(Engine::Runtime& runtime) {
    read_ = true;
    items_.clear();
    const Engine::Project& project = runtime.GetProject();
    const int debris = project.LayerIndex("Debris");
    for (const auto& o : runtime.ActiveScene().Objects()) {
        if (!o->ActiveInHierarchy() || o->Layer() == debris) {
            continue;
        }
        const glm::vec3 p = o->GetTransform().Position();
        // Coins and pose points are settled before the box is looked at. What matters is their
        // position, kept as a box without size, and their trigger boxes would otherwise be dropped
        // by KindOf.
        if (o->GetComponent<Game::Coin>() != nullptr) {
            items_.push_back({Kind::Coin, {p, p}, Engine::Scene::PathOf(*o), {}, 0, o.get()});
            continue;
        }
        if (const auto* point = o->GetComponent<Morphing::Guide::PosePoint>()) {
            items_.push_back({Kind::PosePoint,
                              {p, p},
                              Engine::Scene::PathOf(*o),
                              point->BestPose(),
                              0,
                              o.get()});
            continue;
        }
        const auto* box = o->GetComponent<Engine::BoxCollider>();
        if (box == nullptr) {
            continue;
        }
        const std::optional<Kind> kind = KindOf(*o, project, *box);
        if (!kind) {
            continue;
        }
        // The object is kept along with the copied data because Ended has to ask later whether a
        // coin is still switched on.
        Item item{*kind, WorldBox(*box), Engine::Scene::PathOf(*o), {}, 0, o.get()};
        if (const auto* swing = o->GetComponent<Misc::LeftRightMovement>()) {
            // Only the sideways part counts here: PlaceTrack and DrawItem widen the item by it on
            // both sides.
            item.swing = std::abs(swing->Direction().x);
        }
        items_.push_back(std::move(item));
    }
    // Drawn in this order: the ground first, what stands on it after, lines on top.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const Item& a, const Item& b) { return a.kind < b.kind; });
}

// Called once a frame. World x and z are stored as a flat pair, so `at.y` of a step is the
// distance along the track. The furthest z is kept apart, so a character thrown back does not
// lower it.
void LevelMap::Follow(glm::vec3 at, glm::vec2 shape) {
    trace_.push_back({{at.x, at.z}, shape});
    furthest_ = std::max(furthest_, at.z);
}

// `what` is shown on the page and also used to find the item to frame, so it must end with the
// object's path after a space.
void LevelMap::Failed(glm::vec3 at, const std::string& what) {
    failed_ = true;
    failedAt_ = {at.x, at.z};
    failedBy_ = what;
}

// Call this when the run is over and the scene still exists: it needs the final furthest z and the
// coins' live objects. A coin whose object is gone does not count as missed.
void LevelMap::Ended() {
    for (Item& item : items_) {
        // A coin that was taken switched its object off; one still on that the character ran
        // past was missed, one beyond a failure was never reached.
        const auto* o = item.object.Get();
        item.missed = item.kind == Kind::Coin && o != nullptr && o->ActiveInHierarchy() &&
                      item.box.lo.z < furthest_;
    }
}

Picture LevelMap::Draw(const Summary& summary) const {
    Picture page(kPageWidth, kPageHeight, kPage);
    const Layout layout = PlaceTrack(items_);

    page.Text(kMargin, 20, summary.title.empty() ? summary.scene : summary.title, kInk, 4);
    // The total comes from the items read at the level's start, the number taken from the caller's
    // count during play.
    int coins = 0, missed = 0;
    for (const Item& item : items_) {
        coins += item.kind == Kind::Coin ? 1 : 0;
        missed += item.missed ? 1 : 0;
    }
    page.Text(kMargin, 62,
              fmt::format("{} - {}; coins {} of {} taken, {} missed", summary.scene, summary.result,
                          summary.coinsTaken, coins, missed),
              failed_ ? kFailure : kInk, 2);

    // Each column draws the same records again, shifted to its own start, and the clip keeps its
    // part. Within a column the order is items, the frame of what failed the run, the path, then
    // the crosses, so the path is never hidden by the track.
    for (int c = 0; c < layout.columns; ++c) {
        const float left = layout.ColumnLeft(c), right = layout.ColumnRight(c);
        const float start = layout.ColumnStart(c);
        const float end = start + layout.columnLength;
        // The column's own top: the page's height is not always what limits the scale.
        const float top = static_cast<float>(layout.bottom) - layout.columnLength * layout.scale;
        // Rounded outwards, so that a part of a pixel at the column's edge is not lost.
        page.Clip(static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
                  static_cast<int>(std::ceil(right)), layout.bottom);
        for (const Item& item : items_) {
            // Two units of slack, because discs, figures and names reach beyond the box they
            // belong to. An item lying across a cut is drawn in both columns.
            if (item.box.hi.z >= start - 2 && item.box.lo.z <= end + 2) {
                DrawItem(page, layout, c, item);
            }
        }
        if (failed_) {
            for (const Item& item : items_) {
                const std::string& by = failedBy_;
                // Asks whether the text ends with a space and this path. "obstacle Track/Box"
                // matches "Track/Box" but not an item called just "Box", since the character
                // before that is a '/'. The size test comes first so that the index in the last
                // test cannot run below 0.
                if (by.size() > item.path.size() &&
                    by.compare(by.size() - item.path.size(), item.path.size(), item.path) == 0 &&
                    by[by.size() - item.path.size() - 1] == ' ') {
                    const glm::vec2 lo = layout.ToPage(c, item.box.lo.x, item.box.lo.z);
                    const glm::vec2 hi = layout.ToPage(c, item.box.hi.x, item.box.hi.z);
                    page.Frame(glm::min(lo, hi) - 3.0f, glm::max(lo, hi) + 3.0f, kFailure, 3);
                }
            }
        }
        // Starts at 1, as a line needs the step before it; a path of one step draws nothing. A
        // piece takes the colour of the shape at its later end.
        for (size_t i = 1; i < trace_.size(); ++i) {
            const Step& a = trace_[i - 1];
            const Step& b = trace_[i];
            // Skips pieces that end before the column or begin after it, with a unit to spare so
            // that the path runs right up to the cut.
            if (b.at.y < start - 1 || a.at.y > end + 1) {
                continue;
            }
            page.Line(layout.ToPage(c, a.at.x, a.at.y), layout.ToPage(c, b.at.x, b.at.y),
                      ShapeColour(b.shape), 4);
        }
        for (const Item& item : items_) {
            if (item.missed) {
                DrawCross(page, layout.ToPage(c, item.box.lo.x, item.box.lo.z),
                          std::max(5.0f, 0.45f * layout.scale), kMissed, 3);
            }
        }
        // No test for the right column is needed: in the others the place falls outside the clip.
        if (failed_) {
            DrawCross(page, layout.ToPage(c, failedAt_.x, failedAt_.y), 12, kFailure, 5);
        }
        // The frame and the label lie just outside the column, so the clip has to go first.
        page.ClearClip();
        page.Frame({left - 1, top - 1}, {right + 1, static_cast<float>(layout.bottom) + 1}, kInk);
        page.Text(static_cast<int>(left), layout.bottom + 8,
                  fmt::format("z {:.0f}-{:.0f}", start, end), kInk, 2);
    }
    if (failed_) {
        page.Text(kMargin, layout.bottom + 34, "failed: " + failedBy_, kFailure, 2);
    }
    DrawLegend(page);
    return page;
}

Picture DrawContactSheet(const std::vector<SheetEntry>& entries) {
    constexpr int kShrink = 4;
    constexpr int kPerRow = 4;
    constexpr int kGap = 20;
    constexpr int kCaption = 44;
    const int tileWidth = kPageWidth / kShrink, tileHeight = kPageHeight / kShrink;
    // Counted as at least 1, so that a sheet without entries still has the size of one tile.
    const int count = std::max(1, static_cast<int>(entries.size()));
    const int columns = std::min(kPerRow, count);
    // Rounded up: 5 entries need (5 + 3) / 4 = 2 rows.
    const int rows = (count + kPerRow - 1) / kPerRow;
    Picture sheet(kGap + columns * (tileWidth + kGap), 70 + rows * (tileHeight + kCaption + kGap),
                  kPage);
    sheet.Text(kGap, 20, "Levels", kInk, 4);
    for (size_t i = 0; i < entries.size(); ++i) {
        const SheetEntry& e = entries[i];
        // Tiles run from left to right, then down. A tile is 310 by 438 pixels, so entry 5 is in
        // column 1 and row 1 and starts at x = 20 + 330 = 350 and y = 70 + 502 = 572.
        const int x = kGap + static_cast<int>(i % kPerRow) * (tileWidth + kGap);
        const int y = 70 + static_cast<int>(i / kPerRow) * (tileHeight + kCaption + kGap);
        if (e.map) {
            sheet.Paste(e.map->Shrunk(kShrink), x, y);
        } else {
            sheet.Fill({x, y}, {x + tileWidth, y + tileHeight}, kTrack);
        }
        sheet.Frame({x - 1, y - 1}, {x + tileWidth + 1, y + tileHeight + 1}, kInk);
        // Captions are cut to the tile's width.
        const auto fit = [&](std::string text) {
            // The factor 2 is the text size passed to Text below; the two have to change together.
            const size_t chars = static_cast<size_t>(tileWidth / (BitmapFont::kAdvance * 2));
            return text.size() > chars ? text.substr(0, chars) : text;
        };
        sheet.Text(x, y + tileHeight + 6, fit(fmt::format("{} {}", e.index, e.title)), kInk, 2);
        // The result has to be exactly "beaten", as CheckLevel writes it, to get the normal ink.
        sheet.Text(x, y + tileHeight + 24, fit(e.result), e.result == "beaten" ? kInk : kFailure,
                   2);
    }
    return sheet;
}

} // namespace Runner
