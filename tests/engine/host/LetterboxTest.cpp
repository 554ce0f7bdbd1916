#include "engine/host/Letterbox.h"

#include <gtest/gtest.h>

namespace {

struct FitCase {
    glm::ivec2 window;
    glm::ivec2 origin;
    glm::ivec2 size;
};

// The 1080 x 1920 screen keeps its shape in any window: bars on the long side, centred.
TEST(Letterbox, FitsTheScreenWholeAndCentred) {
    const FitCase cases[] = {
        {{540, 960}, {0, 0}, {540, 960}},    // the same shape: no bars
        {{1200, 500}, {459, 0}, {281, 500}}, // wide: pillarbox
        {{540, 1500}, {0, 270}, {540, 960}}, // tall: letterbox
        {{1, 1}, {0, 0}, {1, 1}},            // a window too small still gets a pixel
        {{0, 0}, {0, 0}, {1, 1}},            // a minimised one has no size at all
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.x << "x" << c.window.y);
        const auto box = Engine::Letterbox::Fit({1080, 1920}, c.window);
        EXPECT_EQ(box.origin, c.origin);
        EXPECT_EQ(box.size, c.size);
    }
}

// Window points (top-left origin) land on the logical screen (bottom-left origin); a
// point on a bar is no point of the screen, and clamping holds a sliding finger at the edge.
TEST(Letterbox, MapsWindowPointsIntoTheScreen) {
    const auto box = Engine::Letterbox::Fit({1080, 1920}, {1200, 500});
    const auto centre = box.ToScreen({459 + 140.5f, 250});
    ASSERT_TRUE(centre.has_value());
    EXPECT_NEAR(centre->x, 540, 0.5f);
    EXPECT_NEAR(centre->y, 960, 0.5f);
    const auto topLeft = box.ToScreen({459, 0});
    ASSERT_TRUE(topLeft.has_value());
    EXPECT_NEAR(topLeft->x, 0, 1e-3f);
    EXPECT_NEAR(topLeft->y, 1920, 1e-3f);
    EXPECT_FALSE(box.ToScreen({100, 250}).has_value());
    EXPECT_FALSE(box.ToScreen({1100, 250}).has_value());
    EXPECT_EQ(box.ToScreenClamped({100, 250}), glm::vec2(0, 960));
    EXPECT_EQ(box.ToScreenClamped({1100, -40}), glm::vec2(1080, 1920));
    // And back: the interface is drawn where the input reads it.
    const glm::vec2 back = box.ToWindow(*centre);
    EXPECT_NEAR(back.x, 599.5f, 1e-3f);
    EXPECT_NEAR(back.y, 250, 1e-3f);
}

// The window opens at the largest rectangle of the screen's shape within 85 % of the
// display's usable area: on a 1366 x 768 laptop (728 usable) that is 348 x 618.
TEST(Letterbox, WindowSizeFitsTheDisplay) {
    EXPECT_EQ(Engine::FitWindowSize({1080, 1920}, {1366, 728}, 0.85f), glm::ivec2(348, 618));
    EXPECT_EQ(Engine::FitWindowSize({1080, 1920}, {1920, 1080}, 0.85f), glm::ivec2(516, 918));
    // A landscape screen on a portrait display is limited by the width.
    EXPECT_EQ(Engine::FitWindowSize({1920, 1080}, {800, 1280}, 0.85f), glm::ivec2(680, 382));
    EXPECT_EQ(Engine::FitWindowSize({1080, 1920}, {0, 0}, 0.85f), glm::ivec2(1, 1));
}

} // namespace
