/*
 * Checks where UI rectangles end up on a 1080 x 1920 screen, from their anchors, pivot, size and
 * offset. The fixture makes a canvas as the root, places elements under it and compares their four
 * corners in world space. Further tests change something after the first layout, such as a
 * parent's size, the screen, the hierarchy or a canvas component, and expect the rectangles to
 * follow. The last one goes through a scene file instead, to see that loading, copying and saving
 * keep an element's place.
 */
#include "engine/ui/RectTransform.h"
#include "engine/scene/SceneFiles.h"
#include "engine/ui/Canvas.h"
#include "tests/engine/ui/SceneText.h"

#include <gtest/gtest.h>

namespace {

using Engine::RectTransform;
using Engine::SceneObject;
using Engine::Transform;

// Tests fill this by position, so the order of the fields matters. A shorter list keeps the
// defaults for the rest: three values leave the pivot in the middle and the offset at zero.
struct Placement {
    // Anchors are fractions of the parent's rectangle, from its lower left corner at 0, 0 to its
    // upper right at 1, 1.
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    // Added to the span between the anchors. With both anchors at one point it is the size itself;
    // stretched over 1080 x 1920, -100, -200 gives 980 x 1720.
    glm::vec2 sizeDelta{100, 100};
    glm::vec2 pivot{0.5f, 0.5f};
    // How far the pivot stands from its reference point between the anchors.
    glm::vec2 anchored{0, 0};
};

class RectTransformTest : public ::testing::Test {
protected:
    RectTransformTest() {
        rt->CreateScene("S");
        SceneObject& canvas = rt->CreateObject("Canvas");
        canvas.AddComponent<RectTransform>();
        canvas.AddComponent<Engine::Canvas>();
        root = &canvas;
    }
    RectTransform& Add(SceneObject& parent, const Placement& p, const char* name = "E") {
        SceneObject& o = rt->CreateObject(name, &parent.GetTransform());
        auto* r = o.AddComponent<RectTransform>();
        r->SetAnchors(p.anchorMin, p.anchorMax);
        r->SetSizeDelta(p.sizeDelta);
        r->SetPivot(p.pivot);
        r->SetAnchoredPosition(p.anchored);
        return *r;
    }
    // The corners run from the lower left through the upper left and upper right to the lower
    // right. They are compared exactly, so a new case needs numbers that come out without
    // rounding.
    static void ExpectCorners(const RectTransform& r, glm::vec2 ll, glm::vec2 ur) {
        const auto c = r.WorldCorners();
        EXPECT_EQ(glm::vec2(c[0]), ll) << "lower left";
        EXPECT_EQ(glm::vec2(c[1]), glm::vec2(ll.x, ur.y)) << "upper left";
        EXPECT_EQ(glm::vec2(c[2]), ur) << "upper right";
        EXPECT_EQ(glm::vec2(c[3]), glm::vec2(ur.x, ll.y)) << "lower right";
    }

    TestSupport::TestRuntime rt; // 1080 x 1920
    // The canvas object made in the constructor; the fixture does not own it.
    SceneObject* root = nullptr;
};

TEST_F(RectTransformTest, CanvasCoversTheScreen) {
    // No size was set on the canvas's rectangle: it takes the screen's.
    ExpectCorners(*root->GetComponent<RectTransform>(), {0, 0}, {1080, 1920});
}

TEST_F(RectTransformTest, WorldCornersFromAnchorsPivotAndOffsets) {
    struct Case {
        const char* what;
        Placement p;
        glm::vec2 ll, ur;
    };
    // In the first case the anchor point 540, 960 moved by 10, 20 puts the pivot at 550, 980, and
    // half of 200 x 100 to each side gives 450..650 by 930..1030. In the corner case the pivot is
    // the upper right corner, at 1080 - 20 and 1920 - 30.
    const Case cases[] = {
        {"centred point anchors, moved",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0.5f, 0.5f}, {10, 20}},
         {450, 930},
         {650, 1030}},
        {"stretched, pivot at its lower left",
         {{0, 0}, {1, 1}, {-100, -200}, {0, 0}, {0, 0}},
         {0, 0},
         {980, 1720}},
        {"stretched, pivot in the middle",
         {{0, 0}, {1, 1}, {-100, -200}, {0.5f, 0.5f}, {0, 0}},
         {50, 100},
         {1030, 1820}},
        {"top right corner",
         {{1, 1}, {1, 1}, {300, 50}, {1, 1}, {-20, -30}},
         {760, 1840},
         {1060, 1890}},
        {"bottom strip", {{0, 0}, {1, 0}, {0, 120}, {0.5f, 0}, {0, 40}}, {0, 40}, {1080, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectCorners(Add(*root, c.p), c.ll, c.ur);
    }
}

TEST_F(RectTransformTest, NestedElementsFollowTheirParentsSizeAndScale) {
    RectTransform& parent =
        Add(*root, {{0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0.5f, 0.5f}, {10, 20}});
    // The left half of the parent, moved 5 pixels right.
    RectTransform& child =
        Add(parent.GetSceneObject(), {{0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {5, 0}}, "Child");
    // The parent starts at 450 and is 200 wide, so its left half is 100 wide and, moved by 5, runs
    // from 455 to 555.
    ExpectCorners(child, {455, 930}, {555, 1030});

    // Scaling works about the parent's pivot at 550, 980. The child's inset doubles along with its
    // width: 350 + 2 * 5 = 360, and 200 further is 560.
    parent.GetTransform().SetLocalScale({2, 2, 1});
    ExpectCorners(parent, {350, 880}, {750, 1080});
    ExpectCorners(child, {360, 880}, {560, 1080});

    // Widening the parent lays the child out again: still the left half, still 5 pixels in.
    parent.GetTransform().SetLocalScale({1, 1, 1});
    parent.SetSizeDelta({400, 100});
    ExpectCorners(parent, {350, 930}, {750, 1030});
    ExpectCorners(child, {355, 930}, {555, 1030});
    EXPECT_EQ(child.AnchoredPosition(), glm::vec2(5, 0));
}

TEST_F(RectTransformTest, OffsetsAreTheEdgesRelativeToTheAnchors) {
    RectTransform& r = Add(*root, {{0, 0}, {1, 1}, {0, 0}, {0.5f, 0.5f}, {0, 0}});
    // The first offset is measured from the lower left anchor and the second from the upper right
    // one, so negative values there pull the edge inwards: 1080 - 30 = 1050.
    r.SetOffsets({10, 20}, {-30, -40});
    ExpectCorners(r, {10, 20}, {1050, 1880});
    EXPECT_EQ(r.OffsetMin(), glm::vec2(10, 20));
    EXPECT_EQ(r.OffsetMax(), glm::vec2(-30, -40));
    // The size delta is the second offset less the first: -30 - 10 = -40 and -40 - 20 = -60.
    EXPECT_EQ(r.SizeDelta(), glm::vec2(-40, -60));
    EXPECT_EQ(r.Size(), glm::vec2(1040, 1860));
}

TEST_F(RectTransformTest, MovingTheTransformMovesTheElement) {
    RectTransform& r = Add(*root, {{0, 0}, {0, 0}, {80, 80}, {0.5f, 0.5f}, {0, 0}});
    // The transform's position is where the pivot stands, here the middle, so the edges lie 40 to
    // each side. The anchored position is worked out from it in turn.
    r.GetTransform().SetPosition({300, 400, 0});
    ExpectCorners(r, {260, 360}, {340, 440});
    EXPECT_EQ(r.AnchoredPosition(), glm::vec2(300, 400));
    // This is the upper left corner itself: the edges count as inside. The next two points are one
    // pixel past the left and the top edge.
    EXPECT_TRUE(r.ContainsScreenPoint({260, 440}));
    EXPECT_FALSE(r.ContainsScreenPoint({259, 400}));
    EXPECT_FALSE(r.ContainsScreenPoint({300, 441}));
}

TEST_F(RectTransformTest, AScreenOfAnotherSizeLaysTheCanvasOutAgain) {
    RectTransform& r = Add(*root, {{1, 0}, {1, 0}, {100, 100}, {1, 0}, {-10, 10}});
    ExpectCorners(r, {970, 10}, {1070, 110});
    rt->SetScreenSize({720, 1280});
    rt->RunFrame();
    ExpectCorners(*root->GetComponent<RectTransform>(), {0, 0}, {720, 1280});
    // The element keeps 10 pixels from the right edge: 720 - 10 = 710, and 100 less is 610.
    ExpectCorners(r, {610, 10}, {710, 110});
}

// A rectangle keeps what it found of its parent and its canvas between layouts; what it
// keeps must follow each change of the hierarchy and of the components, at once.
TEST_F(RectTransformTest, TheParentsRectangleFollowsReparentsAddsAndDestroys) {
    RectTransform& small = Add(*root, {{0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}});
    RectTransform& large = Add(*root, {{0.5f, 0.5f}, {0.5f, 0.5f}, {400, 300}});
    SceneObject& plain = rt->CreateObject("Plain", &root->GetTransform());
    // Filling its parent with nothing added, the child has the size of whatever it is laid out
    // against, so its size alone shows which rectangle it found.
    const Placement stretched{{0, 0}, {1, 1}, {0, 0}};
    RectTransform& child = Add(small.GetSceneObject(), stretched, "Child");
    Transform& childTransform = child.GetTransform();
    EXPECT_EQ(child.Size(), glm::vec2(200, 100));

    childTransform.SetParent(&large.GetTransform());
    EXPECT_EQ(child.Size(), glm::vec2(400, 300)) << "put under another rectangle";

    childTransform.SetParent(&plain.GetTransform());
    EXPECT_EQ(child.Size(), glm::vec2(1080, 1920)) << "under an object with no rectangle";

    auto* added = plain.AddComponent<RectTransform>();
    added->SetSizeDelta({50, 60});
    EXPECT_EQ(child.Size(), glm::vec2(50, 60)) << "the parent was given a rectangle";

    rt->Destroy(*added);
    // The destroyed component's effect is checked after a frame has run.
    rt->RunFrame();
    EXPECT_EQ(child.Size(), glm::vec2(1080, 1920)) << "the parent's rectangle was destroyed";

    childTransform.SetParent(nullptr);
    EXPECT_EQ(child.Size(), glm::vec2(1080, 1920)) << "no parent";
    childTransform.SetParent(&small.GetTransform());
    EXPECT_EQ(child.Size(), glm::vec2(200, 100)) << "back under the first";

    // The child is destroyed along with its parent, so the plain references to it must not be used
    // after the frame below; this one can still be asked.
    const Engine::Ref<RectTransform> kept(&child);
    rt->Destroy(small.GetSceneObject());
    rt->RunFrame();
    EXPECT_TRUE(kept.IsNone()) << "went with its parent";
}

// Seen by its own rectangle while it is being destroyed: the canvas going no longer counts.
class SizeSeenOnDestroy : public Engine::Canvas {
public:
    void OnDestroy() override {
        *seen = GetComponent<RectTransform>()->Size();
        Canvas::OnDestroy();
    }
    // Must be set before the canvas is destroyed, since OnDestroy writes through it without a
    // check.
    glm::vec2* seen = nullptr;
};

TEST_F(RectTransformTest, AnElementCoversTheScreenOnlyWhileItHasACanvas) {
    RectTransform& panel = Add(*root, {{0.5f, 0.5f}, {0.5f, 0.5f}, {100, 80}});
    RectTransform& child =
        Add(panel.GetSceneObject(), {{0, 0}, {1, 1}, {0, 0}}, "Child"); // fills the panel
    EXPECT_EQ(panel.Size(), glm::vec2(100, 80));

    // No rectangle here has this size, so it would show that OnDestroy did not run.
    glm::vec2 seenOnDestroy{-1, -1};
    auto* canvas = panel.GetSceneObject().AddComponent<SizeSeenOnDestroy>();
    canvas->seen = &seenOnDestroy;
    // The canvas overrides the element's own anchors and size without erasing them; 100 x 80 is
    // back once the canvas goes.
    EXPECT_EQ(panel.Size(), glm::vec2(1080, 1920)) << "given a canvas";
    EXPECT_EQ(child.Size(), glm::vec2(1080, 1920));
    ExpectCorners(child, {0, 0}, {1080, 1920});

    rt->Destroy(*canvas);
    rt->RunFrame();
    EXPECT_EQ(seenOnDestroy, glm::vec2(100, 80)) << "while the canvas was going";
    EXPECT_EQ(panel.Size(), glm::vec2(100, 80)) << "its canvas destroyed";
    EXPECT_EQ(child.Size(), glm::vec2(100, 80));
}

TEST(RectTransformFiles, LoadSaveAndCopyKeepThePlace) {
    TestSupport::SceneText scene(R"({"objects": [
        {"name": "Canvas", "components": [{"type": "UI.RectTransform"}, {"type": "UI.Canvas"}],
         "children": [
            {"name": "Badge", "components": [{"type": "UI.RectTransform",
                "_anchorMin": [1, 1], "_anchorMax": [1, 1], "_pivot": [1, 1],
                "_anchoredPosition": [-20, -30], "_sizeDelta": [300, 50]}]},
            {"name": "Template", "active": false, "components": [{"type": "UI.RectTransform",
                "_sizeDelta": [40, 40]}]}
         ]}
    ]})");
    ASSERT_TRUE(scene.loaded);
    auto& badge = scene.Get<RectTransform>("Canvas/Badge");
    // The pivot is the upper right corner: 1080 - 20 = 1060 and 1920 - 30 = 1890.
    EXPECT_EQ(glm::vec2(badge.WorldCorners()[2]), glm::vec2(1060, 1890));

    // An inactive element is placed too, so a copy of it can be moved before it is shown.
    SceneObject& templ = scene.Find("Canvas/Template");
    EXPECT_EQ(glm::vec2(templ.GetTransform().Position()), glm::vec2(540, 960));
    SceneObject& copy = scene->Instantiate(templ, &scene.Find("Canvas").GetTransform());
    // Moved while still inactive; showing it must not put it back in the centre. Its lower left
    // corner is then 20 less each way, at 80, 180.
    copy.GetTransform().SetPosition({100, 200, 0});
    copy.SetActive(true);
    EXPECT_EQ(glm::vec2(copy.GetTransform().Position()), glm::vec2(100, 200));
    EXPECT_EQ(glm::vec2(copy.GetComponent<RectTransform>()->WorldCorners()[0]), glm::vec2(80, 180));

    // A saved element says where it stands now.
    badge.GetTransform().SetPosition({1000, 1800, 0});
    const Engine::Json saved = Engine::SceneFiles::Save(scene->ActiveScene(), scene->GetProject());
    const Engine::Json& fields = saved["objects"][0]["children"][0]["components"][0];
    // Measured from the upper right anchor: 1000 - 1080 = -80 and 1800 - 1920 = -120.
    EXPECT_EQ(fields["_anchoredPosition"], Engine::Json::array({-80.0, -120.0}));
    EXPECT_EQ(fields["_sizeDelta"], Engine::Json::array({300.0, 50.0}));
}

} // namespace
