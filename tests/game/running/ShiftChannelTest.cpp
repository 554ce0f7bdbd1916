#include "game/Running/ShiftChannel.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactReport.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/DebugDraw.h"
#include "engine/runtime/Runtime.h"
#include "game/Running/Runner.h"
#include "game/Running/RunnerPart.h"
#include "tests/game/running/SceneFixture.h"
#include "tests/support/TestRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Engine::ContactPoint;
using Engine::ContactReport;
using Engine::SceneObject;
using Running::ShiftChannel;

ContactReport Contact(SceneObject* other, std::vector<ContactPoint> points) {
    ContactReport r;
    r.other = other;
    r.points = std::move(points);
    return r;
}
// A single point of an obstacle on the right (normal towards -x) or left.
ContactReport SideContact(SceneObject* other, bool right, float x, float separation = 0) {
    return Contact(other, {{{x, 0, 0}, {right ? -1.0f : 1.0f, 0, 0}, separation}});
}

class ShiftChannelTest : public ::testing::Test {
protected:
    ShiftChannelTest()
        : channelObject(rt->CreateObject("channel")),
          channel(*channelObject.AddComponent<ShiftChannel>()), part(rt->CreateObject("part")),
          wallA(rt->CreateObject("wallA")), wallB(rt->CreateObject("wallB")) {}

    TestSupport::TestRuntime rt;
    SceneObject& channelObject;
    ShiftChannel& channel;
    SceneObject& part;
    SceneObject& wallA;
    SceneObject& wallB;
};

TEST_F(ShiftChannelTest, OpenCorridorClampsToMaxShift) {
    EXPECT_EQ(channel.LeftBorder(), -15.0f);
    EXPECT_EQ(channel.RightBorder(), 15.0f);
    EXPECT_EQ(channel.LeftActive()->XPos, -15.5f);
    EXPECT_EQ(channel.RightActive()->XPos, 15.5f);
    const float cases[][2] = {{20, 15}, {-20, -15}, {3, 3}, {15, 15}, {-15, -15}};
    for (const auto& c : cases) {
        const glm::vec3 got = channel.Adjust({c[0], 7, 9});
        EXPECT_EQ(got, glm::vec3(c[1], 7, 9)) << "x = " << c[0];
    }
}

TEST_F(ShiftChannelTest, BlockSideAndEdgeComeFromTheContactPoints) {
    struct Case {
        const char* name;
        std::vector<ContactPoint> points;
        bool right;
        float xpos;
    };
    const Case cases[] = {
        {"right: smallest x plus separation", {{{2, 0, 0}, {-1, 0, 0}, -0.1f}}, true, 1.9f},
        {"right, two points",
         {{{2, 0, 0}, {-1, 0, 0}, -0.1f}, {{1.5f, 0, 0}, {-0.6f, 0.8f, 0}, -0.3f}},
         true,
         1.2f},
        {"left: largest x minus separation",
         {{{-2, 0, 0}, {1, 0, 0}, -0.1f}, {{-3, 0, 0}, {1, 0, 0}, -0.5f}},
         false,
         -1.9f},
        {"normals cancelling: the points lie right of the part",
         {{{1, 0, 0}, {1, 0, 0}, 0}, {{2, 0, 0}, {-1, 0, 0}, 0}},
         true,
         1.0f},
        // A normal with no sideways part: the side is where the points lie, the edge the
        // innermost point (the separation is not measured sideways).
        {"straight ahead, right of the part", {{{0.5f, 0, 0}, {0, 0, -1}, -0.2f}}, true, 0.5f},
        {"pressed down by a wall on the right",
         {{{2.7f, 0.07f, 0}, {0, -1, 0}, -0.07f}, {{3.2f, 0.07f, 0}, {0, -1, 0}, -0.07f}},
         true,
         2.7f},
        {"pressed down by a wall on the left",
         {{{-2.7f, 0.07f, 0}, {0, -1, 0}, -0.07f}, {{-3.2f, 0.07f, 0}, {0, -1, 0}, -0.07f}},
         false,
         -2.7f},
        {"hardly sideways: still the points", {{{-1, 0, 0}, {-0.05f, -1, 0}, -0.3f}}, false, -1},
        {"a tenth sideways: the normal", {{{-1, 0, 0}, {-0.11f, -0.99f, 0}, -0.3f}}, true, -1.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShiftChannel::Block b(part, Contact(&wallA, c.points));
        EXPECT_EQ(b.Right, c.right);
        EXPECT_NEAR(b.XPos, c.xpos, 1e-6f);
        EXPECT_TRUE(b.Source == Engine::Ref<SceneObject>(part));
        EXPECT_TRUE(b.Blocker == Engine::Ref<SceneObject>(wallA));
    }
    // Points straight in line with the part and no sideways normal: the obstacle's place.
    for (const float wallX : {-2.0f, 2.0f}) {
        wallB.GetTransform().SetPosition({wallX, 0, 0});
        const ShiftChannel::Block b(part, Contact(&wallB, {{{0, 0.5f, 0}, {0, -1, 0}, -0.1f}}));
        EXPECT_EQ(b.Right, wallX > 0) << wallX;
        EXPECT_EQ(b.XPos, 0.0f);
    }
}

TEST_F(ShiftChannelTest, RightBlocksNarrowMoveAndReElectOnRemoval) {
    channelObject.GetTransform().SetPosition({1.8f, 2, 3});
    channel.AddBlock(part, SideContact(&wallA, true, 2));
    EXPECT_FLOAT_EQ(channel.RightBorder(), 1.5f);
    EXPECT_EQ(channelObject.GetTransform().Position(), glm::vec3(1.5f, 2, 3)); // pushed back
    channel.AddBlock(part, SideContact(&wallB, true, 4)); // further out: border stays
    EXPECT_FLOAT_EQ(channel.RightBorder(), 1.5f);
    EXPECT_EQ(channel.RightBlocks().size(), 3u);
    channel.RemoveBlock(part, SideContact(&wallA, true, 2));
    EXPECT_FLOAT_EQ(channel.RightBorder(), 3.5f);
    EXPECT_EQ(channel.RightActive()->Blocker.Get(), &wallB);
    // Removing only widens: the channel stays where it was pushed.
    EXPECT_EQ(channelObject.GetTransform().Position().x, 1.5f);
    channel.RemoveBlock(part, SideContact(&wallB, true, 4));
    EXPECT_FLOAT_EQ(channel.RightBorder(), 15.0f);
    EXPECT_EQ(channel.RightBlocks().size(), 1u); // the sentinel
}

TEST_F(ShiftChannelTest, LeftBlocksMirrorTheRightOnes) {
    channelObject.GetTransform().SetPosition({-1.8f, 0, 0});
    channel.AddBlock(part, SideContact(&wallA, false, -2));
    EXPECT_FLOAT_EQ(channel.LeftBorder(), -1.5f);
    EXPECT_FLOAT_EQ(channelObject.GetTransform().Position().x, -1.5f);
    channel.AddBlock(part, SideContact(&wallB, false, -1));
    EXPECT_FLOAT_EQ(channel.LeftBorder(), -0.5f);
    EXPECT_FLOAT_EQ(channelObject.GetTransform().Position().x, -0.5f);
    channel.RemoveBlock(part, SideContact(&wallB, false, -1));
    EXPECT_FLOAT_EQ(channel.LeftBorder(), -1.5f);
}

// On a tie the block that came first stays active, both when a block is added and when the
// active one goes and the rest are searched in list order.
TEST_F(ShiftChannelTest, TiesKeepTheEarlierBlockActive) {
    SceneObject& wallC = rt->CreateObject("wallC");
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "right" : "left");
        const float s = right ? 1.0f : -1.0f;
        auto active = [&] { return (right ? channel.RightActive() : channel.LeftActive()); };
        channel.AddBlock(part, SideContact(&wallA, right, 2 * s));
        channel.AddBlock(part, SideContact(&wallB, right, 2 * s));
        EXPECT_EQ(active()->Blocker.Get(), &wallA);
        channel.AddBlock(part, SideContact(&wallC, right, 1 * s));
        channel.RemoveBlock(part, SideContact(&wallC, right, 1 * s));
        EXPECT_EQ(active()->Blocker.Get(), &wallA);
        EXPECT_FLOAT_EQ(right ? channel.RightBorder() : channel.LeftBorder(), 1.5f * s);
        channel.ClearBlocks();
    }
}

TEST_F(ShiftChannelTest, EqualBlocksAreRemovedOneAtATime) {
    channel.AddBlock(part, SideContact(&wallA, true, 3));
    channel.AddBlock(part, SideContact(&wallA, true, 2)); // same part and wall: equal block
    EXPECT_FLOAT_EQ(channel.RightBorder(), 1.5f);
    channel.RemoveBlock(part, SideContact(&wallA, true, 0));
    // The first equal block went; the remaining one (XPos 2) keeps the border.
    ASSERT_EQ(channel.RightBlocks().size(), 2u);
    EXPECT_FLOAT_EQ(channel.RightBlocks()[1]->XPos, 2.0f);
    EXPECT_FLOAT_EQ(channel.RightBorder(), 1.5f);
}

TEST_F(ShiftChannelTest, WhatCannotBeABlockChangesNothing) {
    channel.AddBlock(part, Contact(&wallA, {})); // no points: no side, no edge
    EXPECT_EQ(channel.RightBlocks().size() + channel.LeftBlocks().size(), 2u);
    channel.RemoveBlock(part, SideContact(&wallB, true, 1)); // never added
    EXPECT_EQ(channel.RightBorder(), 15.0f);
    EXPECT_EQ(channel.LeftBorder(), -15.0f);
}

TEST_F(ShiftChannelTest, CrossedBordersAreLeftAsTheyAre) {
    channel.AddBlock(part, SideContact(&wallA, false, 1.0f)); // left border 1.5
    channel.AddBlock(part, SideContact(&wallB, true, 1.2f));  // right border 0.7
    ASSERT_GT(channel.LeftBorder(), channel.RightBorder());
    EXPECT_FLOAT_EQ(channel.Adjust({-5, 0, 0}).x, 1.5f);
    EXPECT_FLOAT_EQ(channel.Adjust({1.0f, 0, 0}).x, 1.5f);
    EXPECT_FLOAT_EQ(channel.Adjust({1.6f, 0, 0}).x, 0.7f);
    EXPECT_FLOAT_EQ(channel.Adjust({9, 0, 0}).x, 0.7f);
}

TEST_F(ShiftChannelTest, RemoveObjectBlocksTakesEveryBlockOfThePart) {
    SceneObject& other = rt->CreateObject("otherPart");
    channel.AddBlock(part, SideContact(&wallA, true, 2));
    channel.AddBlock(part, SideContact(&wallB, false, -2));
    channel.AddBlock(other, SideContact(&wallA, true, 3));
    channel.RemoveObjectBlocks(part);
    EXPECT_FLOAT_EQ(channel.RightBorder(), 2.5f); // the other part's block
    EXPECT_FLOAT_EQ(channel.LeftBorder(), -15.0f);
}

TEST_F(ShiftChannelTest, BlockEqualityGoesBySourceAndBlockerOnly) {
    ShiftChannel::Block a(part, SideContact(&wallA, true, 2));
    ShiftChannel::Block b(part, SideContact(&wallA, false, -7));
    ShiftChannel::Block c(part, SideContact(&wallB, true, 2));
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(ShiftChannel::Block::Equals(a, b));
    EXPECT_TRUE(ShiftChannel::Block::ReferenceEquals(a, b)); // not identity
    EXPECT_FALSE(a.IsSameObject(b));
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    EXPECT_TRUE(a != c);
    // Once both walls are gone, their references read as none and compare equal.
    rt->Destroy(wallA);
    rt->Destroy(wallB);
    rt->RunFrame();
    EXPECT_TRUE(a == c);
    EXPECT_EQ(a.GetHashCode(), c.GetHashCode());
    EXPECT_FALSE(a == ShiftChannel::Block()); // the source still lives
}

TEST_F(ShiftChannelTest, DebugViewMarksBordersAndLeftBlocks) {
    channelObject.GetTransform().SetPosition({0, 1, 5});
    channel.AddBlock(part, SideContact(&wallA, false, -2));
    channel.AddBlock(part, SideContact(&wallB, true, 3)); // right blocks get no mark
    const auto& lines = Engine::DebugDraw::Collect();
    std::vector<float> xs;
    for (const auto& l : lines) {
        EXPECT_EQ(l.from.x, l.to.x);
        EXPECT_EQ(l.to - l.from, glm::vec3(0, 0.5f, 1));
        EXPECT_EQ(l.from.y, 1.0f);
        EXPECT_EQ(l.from.z, 5.0f);
        xs.push_back(l.from.x);
    }
    // Left border, right border, then the left sentinel and the left block.
    EXPECT_EQ(xs, (std::vector<float>{-1.5f, 2.5f, -15.5f, -2.0f}));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].color, (Engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(lines[1].color, (Engine::Color{0, 0, 1, 1}));
}

// ---- the runner ----

constexpr const char* kRunnerScene = R"({"objects": [
  {"name": "Character", "components": [
    {"type": "Running.ShiftChannel", "_maxShift": 4},
    {"type": "Running.Runner", "_shiftChannel": "Character"}
  ]},
  {"name": "Part"},
  {"name": "Wall"}
]})";

struct StopCounter : Engine::Component {
    int stops = 0;
    void OnStopped() { ++stops; }
};

ContactReport AtAngleFromBack(SceneObject* other, float degrees) {
    // The runner faces +z, so "back" is -z; the normal leans towards -x (a right obstacle).
    const double r = degrees * 3.14159265358979323846 / 180.0;
    const glm::vec3 n(static_cast<float>(-std::sin(r)), 0, static_cast<float>(-std::cos(r)));
    return Contact(other, {{{1.0f, 0, 0}, n, -0.05f}});
}

TEST(RunnerTest, StopTestAndOneBlockPerSideContact) {
    RunningTests::SceneFixture scene(kRunnerScene);
    ASSERT_TRUE(scene.loaded);
    auto& runner = scene.Get<Running::Runner>("Character");
    auto& channel = scene.Get<ShiftChannel>("Character");
    auto* counter = scene.Object("Part").AddComponent<StopCounter>();
    runner.StoppedEvent.Subscribe<&StopCounter::OnStopped>(counter);
    SceneObject& part = scene.Object("Part");
    SceneObject& wall = scene.Object("Wall");

    struct Case {
        float degrees;
        bool stops;
    };
    for (const Case c : {Case{80.0f, false}, Case{79.9f, true}, Case{0.0f, true},
                         Case{90.0f, false}, Case{180.0f, false}}) {
        SCOPED_TRACE(c.degrees);
        const int stopsBefore = counter->stops;
        const ContactReport contact = AtAngleFromBack(&wall, c.degrees);
        runner.PartCollisionEnter(part, contact);
        EXPECT_EQ(counter->stops - stopsBefore, c.stops ? 1 : 0);
        // A stopping contact narrows nothing; any other adds exactly one block...
        EXPECT_EQ(channel.RightBlocks().size() + channel.LeftBlocks().size(), c.stops ? 2u : 3u);
        // ...which the end of the contact takes away, leaving the corridor open.
        runner.PartCollisionExit(part, contact);
        EXPECT_EQ(channel.RightBlocks().size() + channel.LeftBlocks().size(), 2u);
        EXPECT_EQ(channel.RightBorder(), 4.0f);
        EXPECT_EQ(channel.LeftBorder(), -4.0f);
    }
    // Without contact points the angle is 180: no stop, and no block either.
    runner.PartCollisionEnter(part, Contact(&wall, {}));
    EXPECT_EQ(channel.RightBlocks().size() + channel.LeftBlocks().size(), 2u);
}

ContactReport Numbered(ContactReport report, std::uint64_t id) {
    report.id = id;
    return report;
}

TEST(RunnerTest, AContactsEndTakesAwayExactlyWhatItAdded) {
    RunningTests::SceneFixture scene(kRunnerScene);
    ASSERT_TRUE(scene.loaded);
    auto& runner = scene.Get<Running::Runner>("Character");
    auto& channel = scene.Get<ShiftChannel>("Character");
    SceneObject& part = scene.Object("Part");
    SceneObject& wall = scene.Object("Wall");
    // A side contact, then a head-on one with the same wall (a beam across the track).
    const ContactReport side = Numbered(SideContact(&wall, true, 2), 1);
    const ContactReport headOn = Numbered(AtAngleFromBack(&wall, 0), 2);
    runner.PartCollisionEnter(part, side);
    runner.PartCollisionEnter(part, headOn);
    EXPECT_EQ(channel.RightBorder(), 1.5f);
    runner.PartCollisionExit(part, headOn); // added nothing, so takes nothing away
    EXPECT_EQ(channel.RightBorder(), 1.5f);
    EXPECT_EQ(channel.RightBlocks().size(), 2u);
    runner.PartCollisionExit(part, side);
    EXPECT_EQ(channel.RightBorder(), 4.0f);

    // Two side contacts with one wall (two of its colliders): each end takes its own block.
    const ContactReport outer = Numbered(SideContact(&wall, true, 3), 3);
    const ContactReport inner = Numbered(SideContact(&wall, true, 2), 4);
    runner.PartCollisionEnter(part, inner);
    runner.PartCollisionEnter(part, outer);
    EXPECT_EQ(channel.RightBorder(), 1.5f);
    runner.PartCollisionExit(part, outer);
    EXPECT_EQ(channel.RightBorder(), 1.5f); // the inner one still touches
    runner.PartCollisionExit(part, inner);
    EXPECT_EQ(channel.RightBorder(), 4.0f);
    EXPECT_EQ(channel.RightBlocks().size(), 1u);
    // An end that was never begun, or comes twice, changes nothing.
    runner.PartCollisionExit(part, inner);
    runner.PartCollisionExit(part, Numbered(SideContact(&wall, true, 2), 9));
    EXPECT_EQ(channel.RightBlocks().size(), 1u);
}

// A channel whose object has not been active yet has had no creation call, so no
// sentinels: contacts that reach it must not crash, and its creation opens the corridor.
TEST(RunnerTest, ContactsBeforeTheChannelIsCreatedAreSafe) {
    RunningTests::SceneFixture scene(R"({"objects": [
  {"name": "Character", "components": [
    {"type": "Running.Runner", "_shiftChannel": "Shifter"}
  ]},
  {"name": "Shifter", "active": false, "components": [
    {"type": "Running.ShiftChannel", "_maxShift": 4}
  ]},
  {"name": "Part"},
  {"name": "Wall"}
]})");
    ASSERT_TRUE(scene.loaded);
    auto& runner = scene.Get<Running::Runner>("Character");
    SceneObject& part = scene.Object("Part");
    const ContactReport right = SideContact(&scene.Object("Wall"), true, 2);
    const ContactReport left = SideContact(&scene.Object("Wall"), false, -2);
    runner.PartCollisionEnter(part, right);
    runner.PartCollisionEnter(part, left);
    runner.PartCollisionExit(part, right);
    scene.Object("Shifter").SetActive(true);
    const auto& channel = scene.Get<ShiftChannel>("Shifter");
    EXPECT_EQ(channel.LeftBorder(), -4.0f);
    EXPECT_EQ(channel.RightBorder(), 4.0f);
}

// The relay on a real kinematic body: a wall to the right narrows the corridor while the
// body touches it, and only then.
TEST(RunnerPartTest, SideWallNarrowsTheCorridorWhileTouching) {
    RunningTests::SceneFixture scene(R"({"objects": [
  {"name": "Character", "components": [
    {"type": "Running.ShiftChannel", "_maxShift": 4, "_logRadius": 0.5},
    {"type": "Running.Runner", "_shiftChannel": "Character"}
  ], "children": [
    {"name": "Body", "layer": "Character", "components": [
      {"type": "Rigidbody", "_isKinematic": true},
      {"type": "BoxCollider"},
      {"type": "Running.RunnerPart", "_runner": "Character", "_layers": ["Wall"]}
    ]}
  ]},
  {"name": "Wall", "layer": "Wall", "transform": {"position": [3, 0, 0]},
   "components": [{"type": "BoxCollider", "_size": [2, 2, 20]}]},
  {"name": "Floor", "layer": "Ground", "transform": {"position": [0, -0.5, 0]},
   "components": [{"type": "BoxCollider", "_size": [20, 1, 20]}]}
]})");
    ASSERT_TRUE(scene.loaded);
    auto& channel = scene.Get<ShiftChannel>("Character");
    Engine::Transform& character = scene.Object("Character").GetTransform();
    scene.Runtime().RunFrames(3);
    EXPECT_EQ(channel.RightBorder(), 4.0f); // the floor touches too, but is not on the mask

    character.SetPosition({1.6f, 0, 0}); // the body's right face at 2.1, into the wall at 2
    scene.Runtime().RunFrames(2);
    EXPECT_NEAR(channel.RightBorder(), 1.5f, 1e-3f); // the wall's face minus the clearance
    EXPECT_NEAR(character.Position().x, 1.5f, 1e-3f);
    EXPECT_EQ(channel.RightBlocks().size(), 2u);
    scene.Runtime().RunFrames(10); // resting against the wall adds nothing
    EXPECT_EQ(channel.RightBlocks().size(), 2u);

    character.SetPosition({0, 0, 0});
    scene.Runtime().RunFrames(2);
    EXPECT_EQ(channel.RightBorder(), 4.0f);
    EXPECT_EQ(channel.RightBlocks().size(), 1u);
}

// The same on real colliders: a wall with a beam across the track, both colliders of one
// object. Running into the beam and backing out of it leaves the wall's side block alone.
TEST(RunnerPartTest, BackingOutOfABeamKeepsTheWallsSideBlock) {
    RunningTests::SceneFixture scene(R"({"objects": [
  {"name": "Character", "components": [
    {"type": "Running.ShiftChannel", "_maxShift": 4, "_logRadius": 0.5},
    {"type": "Running.Runner", "_shiftChannel": "Character"}
  ], "children": [
    {"name": "Body", "layer": "Character", "components": [
      {"type": "Rigidbody", "_isKinematic": true},
      {"type": "BoxCollider"},
      {"type": "Running.RunnerPart", "_runner": "Character", "_layers": ["Wall"]}
    ]}
  ]},
  {"name": "Wall", "layer": "Wall", "transform": {"position": [3, 0, 0]},
   "components": [{"type": "BoxCollider", "_size": [2, 2, 20]},
                  {"type": "BoxCollider", "_center": [-3, 0, 3], "_size": [6, 2, 0.5]}]}
]})");
    ASSERT_TRUE(scene.loaded);
    auto& channel = scene.Get<ShiftChannel>("Character");
    Engine::Transform& character = scene.Object("Character").GetTransform();
    scene.Runtime().RunFrames(3);
    character.SetPosition({1.6f, 0, 0}); // against the wall's side
    scene.Runtime().RunFrames(2);
    ASSERT_NEAR(channel.RightBorder(), 1.5f, 1e-3f);
    character.SetPosition({1.5f, 0, 2.3f}); // its front face into the beam at 2.75
    scene.Runtime().RunFrames(2);
    character.SetPosition({1.5f, 0, 0}); // backed out of the beam, still along the wall
    scene.Runtime().RunFrames(3);
    EXPECT_NEAR(channel.RightBorder(), 1.5f, 1e-3f);
    EXPECT_EQ(channel.Adjust({3.47f, 0, 0}).x, channel.RightBorder()); // no way through
}

// A body flatter than its overlap with a wall touches it with a vertical normal (the
// shapes part fastest up or down): the side then comes from where the wall stands. Dragged
// quickly towards a wall, or running into the start of a wall it already reaches over, the
// character never comes out on the wall's far side, however flat or wide it is.
TEST(RunnerPartTest, AFlatBodyNeverPassesASideWall) {
    struct Case {
        const char* name;
        glm::vec3 bodyScale;
        float wallX;
        float startX;
        float step;    // sideways per frame, towards the wall
        float forward; // along the track per frame
    };
    const Case cases[] = {
        {"flat and wide, a quick drag to the right wall", {2.8f, 0.07f, 0.3f}, 3, 0, 0.3f, 0},
        {"flat and wide, a quick drag to the left wall", {2.8f, 0.07f, 0.3f}, -3, 0, 0.3f, 0},
        {"flat and wide, running into the wall it reaches over",
         {2.8f, 0.07f, 0.3f},
         3,
         1.8f,
         0,
         0.16f},
        {"the same on the left", {2.8f, 0.07f, 0.3f}, -3, -1.8f, 0, 0.16f},
        {"low (the normal is sideways)", {2.6f, 0.22f, 0.3f}, 3, 0, 0.15f, 0},
        {"at rest", {0.65f, 2.1f, 0.3f}, 3, 0, 0.15f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char scene[2048];
        std::snprintf(scene, sizeof scene, R"({"objects": [
  {"name": "Character", "transform": {"position": [%g, 0, 0]}, "components": [
    {"type": "Running.ShiftChannel", "_maxShift": 6, "_logRadius": 0.46},
    {"type": "Running.Runner", "_shiftChannel": "Character"}
  ], "children": [
    {"name": "Body", "layer": "Character", "transform": {"position": [0, %g, 0],
     "scale": [%g, %g, %g]}, "components": [
      {"type": "Rigidbody", "_isKinematic": true},
      {"type": "BoxCollider"},
      {"type": "Running.RunnerPart", "_runner": "Character", "_layers": ["Wall"]}
    ]}
  ]},
  {"name": "Wall", "layer": "Wall", "transform": {"position": [%g, 0.8, %g],
   "scale": [0.6, 1.6, 20]}, "components": [{"type": "BoxCollider"}]}
]})",
                      c.startX, c.bodyScale.y * 0.5f, c.bodyScale.x, c.bodyScale.y, c.bodyScale.z,
                      c.wallX, c.forward > 0 ? 10.5f : 0.0f);
        RunningTests::SceneFixture fixture(scene);
        ASSERT_TRUE(fixture.loaded);
        auto& channel = fixture.Get<ShiftChannel>("Character");
        Engine::Transform& character = fixture.Object("Character").GetTransform();
        const float toward = c.wallX > 0 ? 1.0f : -1.0f;
        const float nearFace = c.wallX - toward * 0.3f;
        fixture.Runtime().RunFrames(2);
        float closest = 100;
        bool blocked = false;
        for (int frame = 0; frame < 60; ++frame) {
            // A drag's step, clamped into the corridor as the shift does, and the run.
            const glm::vec3 p = character.Position();
            glm::vec3 next = channel.Adjust(p + glm::vec3(toward * c.step, 0, 0));
            next.z += c.forward;
            character.SetPosition(next);
            fixture.Runtime().RunFrame();
            const float x = character.Position().x;
            if (toward * x >= toward * nearFace) {
                ADD_FAILURE() << "past the wall's face " << nearFace << " at frame " << frame
                              << ": x " << x;
                break;
            }
            closest = std::min(closest, toward * (nearFace - x));
            blocked = blocked || (toward > 0 ? channel.RightBorder() : -channel.LeftBorder()) < 6;
        }
        EXPECT_TRUE(blocked);
        if (c.step > 0) { // dragged to the wall, it rests there, the clearance from its face
            EXPECT_LT(closest, 0.46f + c.step + 1e-3f);
        }
    }
}

} // namespace
