/*
 * Checks a guide that is moved on by contact with the player. Each accepted contact hangs it under
 * the next pose point by world z, and hides it when no point is left. The same contact recolours
 * the guide's material by how far the player's shape is from the pose the new point asks for.
 * Scenes are assembled as JSON text from a list of points, loaded, and run for a frame before a
 * test acts. Contacts are usually made by calling the trigger handler directly, while one test
 * drives the body into the guide through the physics.
 */
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "game/Morphing/Guide/PoseColor.h"
#include "game/Morphing/Guide/PosePoint.h"
#include "game/Morphing/Guide/Teleporter.h"
#include "game/Shared/LevelInfo.h"
#include "tests/game/morphing/ContentScene.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using Morphing::Guide::PoseColor;
using Morphing::Guide::Teleporter;
using MorphingTests::ContentScene;
using MorphingTests::kInputSurface;

// Builds one scene entry. `extra` is spliced into the transform right after a comma, so it has to
// hold at least one member; the zero rotation as default keeps the JSON valid when a test has
// nothing to add.
std::string Point(const std::string& name, float z, glm::vec2 best,
                  const char* extra = R"("rotation": [0, 0, 0])") {
    return R"({"name": ")" + name + R"(", "transform": {"position": [0, 0, )" + std::to_string(z) +
           "], " + extra +
           R"(}, "components": [{"type": "Morphing.Guide.PosePoint", "_horizontal": )" +
           std::to_string(best.x) + R"(, "_vertical": )" + std::to_string(best.y) + "}]}";
}

// The player's body and a box with another tag, the guide (sharing its material with a
// marker) and the pose points given.
std::string GuideScene(const std::string& points) {
    // The points come last, and their joining comma is left out when there are none, because JSON
    // allows no trailing comma.
    return std::string(R"({"objects": [)") + kInputSurface + R"(,
      {"name": "Character", "components": [{"type": "Morphing.Scale"}], "children": [
        {"name": "Body", "tag": "Player", "components": [
          {"type": "Rigidbody", "_isKinematic": true}, {"type": "BoxCollider"}]}]},
      {"name": "Crate", "components": [{"type": "BoxCollider"}]},
      {"name": "Guide", "transform": {"position": [0, 0, 3]}, "components": [
        {"type": "BoxCollider", "_isTrigger": true},
        {"type": "Renderer", "_mesh": "sphere", "_material": "materials/Guide.json"},
        {"type": "Morphing.Guide.PoseColor", "_playerScale": "Character", "_renderer": "Guide",
         "_winLoseColor": {"keys": [{"position": 0, "color": [0, 1, 0]},
                                    {"position": 1, "color": [1, 0, 0]}]}},
        {"type": "Morphing.Guide.Teleporter", "_colorizer": "Guide", "_poseShift": [0, 0.5, 0]}]},
      {"name": "Marker", "components": [{"type": "Renderer", "_material": "materials/Guide.json"}]})" +
           (points.empty() ? "" : ", " + points) + "]}";
}

// The constructor runs one frame after loading, so a test can read the gathered points and send
// contacts straight away.
struct GuideRun : ContentScene {
    explicit GuideRun(const std::string& points)
        : ContentScene(GuideScene(points), {{"materials/Guide.json", R"({"color": [1, 1, 1]})"}}) {
        guideRef = &Object("Guide");
        rt->RunFrame();
    }
    // Found once: the guide's path changes as it moves under the points.
    Engine::SceneObject& guideObject() { return *guideRef; }
    Teleporter& guide() { return *guideObject().GetComponent<Teleporter>(); }
    // The pose point the guide sits under, or "" at its scene placement.
    std::string At() {
        // A root object has no parent, which is how the scene placement shows up here as "".
        Engine::SceneObject* parent = guideObject().Parent();
        return parent ? parent->Name() : "";
    }
    // Passes the tagged body's collider straight to the handler, so the result does not depend on
    // where the body stands or on a physics step.
    void PlayerEnters() { guide().OnTriggerEnter(Get<Engine::BoxCollider>("Character/Body")); }
    // Read from the marker, not the guide: the expected colour appears here only if the guide
    // colours the material object they share.
    Engine::Color Shown() { return Get<Engine::Renderer>("Marker").SharedMaterial()->MainColor(); }
    Engine::Ref<Engine::SceneObject> guideRef;
};

TEST(Guide, VisitsThePointsByWorldZThenHides) {
    // Created in the order 30, 10, 20.
    GuideRun s(Point("P30", 30, {0, 0}) + ", " + Point("P10", 10, {0, 0}) + ", " +
               Point("P20", 20, {0, 0}));
    EXPECT_EQ(s.guide().PointCount(), 3);
    EXPECT_EQ(s.guide().PositionId(), -1);
    EXPECT_EQ(s.At(), "");
    for (const char* expected : {"P10", "P20", "P30"}) {
        s.PlayerEnters();
        EXPECT_EQ(s.At(), expected);
        EXPECT_TRUE(s.guideObject().ActiveSelf());
    }
    // The index is zero-based and starts at -1, so after three contacts it names the last of the
    // three points.
    EXPECT_EQ(s.guide().PositionId(), 2);
    s.PlayerEnters();
    EXPECT_FALSE(s.guideObject().ActiveSelf());
    EXPECT_EQ(s.At(), "P30"); // hidden where it was
}

TEST(Guide, SitsAtTheShiftBelowThePointAndTakesOnItsPlacement) {
    GuideRun s(Point("P", 12, {0, 0}, R"("rotation": [0, 90, 0], "scale": [2, 2, 2])"));
    // Half size under a parent scaled by 2 gives a world scale of 1, which tells a kept local
    // scale from a kept world scale.
    s.guideObject().GetTransform().SetLocalScale({0.5f, 0.5f, 0.5f});
    s.PlayerEnters();
    const Engine::Transform& t = s.guideObject().GetTransform();
    EXPECT_EQ(s.At(), "P");
    // The shift is in the point's space: 0.5 times the point's scale of 2 puts the guide at world
    // y = 1.
    EXPECT_EQ(t.LocalPosition(), glm::vec3(0, 0.5f, 0));
    // Local values are kept, so the world placement follows the point.
    EXPECT_NEAR(glm::distance(t.Position(), glm::vec3(0, 1, 12)), 0.0f, 1e-5f);
    EXPECT_NEAR(t.LossyScale().x, 1.0f, 1e-5f);
    // The point's quarter turn about y carries the guide's forward axis from +z to +x.
    EXPECT_NEAR(glm::dot(t.Forward(), glm::vec3(1, 0, 0)), 1.0f, 1e-5f);
}

TEST(Guide, OnlyThePlayerMovesIt) {
    GuideRun s(Point("P", 10, {0, 0}));
    s.guide().OnTriggerEnter(s.Get<Engine::BoxCollider>("Crate"));
    EXPECT_EQ(s.guide().PositionId(), -1);
    EXPECT_EQ(s.At(), "");
    // "Player" on the colliding object itself counts, exactly spelt.
    s.Object("Crate").SetTag("player");
    s.guide().OnTriggerEnter(s.Get<Engine::BoxCollider>("Crate"));
    EXPECT_EQ(s.At(), "");
    s.Object("Crate").SetTag("Player");
    s.guide().OnTriggerEnter(s.Get<Engine::BoxCollider>("Crate"));
    EXPECT_EQ(s.At(), "P");
}

TEST(Guide, WithoutPointsTheFirstContactHidesIt) {
    GuideRun s("");
    EXPECT_EQ(s.guide().PointCount(), 0);
    s.PlayerEnters();
    EXPECT_FALSE(s.guideObject().ActiveSelf());
}

TEST(Guide, ALevelFailureHidesItForGood) {
    // The failure is tried with the guide at its scene placement, under the first point and under
    // the last one.
    for (int contacts : {0, 1, 2}) {
        SCOPED_TRACE(contacts);
        GuideRun s(Point("A", 10, {0, 0}) + ", " + Point("B", 20, {0, 0}));
        for (int i = 0; i < contacts; ++i) {
            s.PlayerEnters();
        }
        Shared::LevelInfo::LevelFailed();
        EXPECT_FALSE(s.guideObject().ActiveSelf());
        // Further frames must not bring the guide back.
        s.rt->RunFrames(3);
        EXPECT_FALSE(s.guideObject().ActiveSelf());
    }
}

TEST(Guide, ASecondPointAtTheSameZIsReportedAndSkipped) {
    GuideRun s(Point("First", 10, {0, 0}) + ", " + Point("Second", 10, {0, 0}) + ", " +
               Point("Later", 15, {0, 0}));
    const int at = s.rt.log->IndexOf(
        "Pose point 'Second' is at z = 10, where pose point 'First' already is; it is left out "
        "of the guide's points");
    // Stops the test when the message was not found, since a negative index cast to size_t would
    // read far outside the entries below.
    ASSERT_GE(at, 0);
    EXPECT_EQ(s.rt.log->entries[static_cast<size_t>(at)].level, Engine::LogLevel::Error);
    EXPECT_EQ(s.rt.log->entries[static_cast<size_t>(at)].context, "Second");
    // Three points were created but two count. The one created first keeps z = 10, and the order
    // goes on to z = 15 without a gap.
    EXPECT_EQ(s.guide().PointCount(), 2);
    s.PlayerEnters();
    EXPECT_EQ(s.At(), "First");
    s.PlayerEnters();
    EXPECT_EQ(s.At(), "Later");
}

TEST(Guide, ColoursForTheNewPointInTheSameCall) {
    // Point A matches the rest pose, B wants (0.5, 0) (squared error 0.25: the end colour),
    // C wants (2, 0), limited to (1, 0).
    GuideRun s(Point("A", 10, {0, 0}) + ", " + Point("B", 20, {0.5f, 0}) + ", " +
               Point("C", 30, {2, 0}));
    s.PlayerEnters();
    // No frame runs between the contact and this read, so the colour has to change within the
    // contact itself. A matching shape has error 0 and shows the gradient's green start.
    EXPECT_EQ(s.Shown(), (Engine::Color{0, 1, 0, 1}));
    s.PlayerEnters();
    EXPECT_EQ(s.Shown(), (Engine::Color{1, 0, 0, 1}));
    s.PlayerEnters();
    EXPECT_EQ(TestSupport::ComponentOf<PoseColor>(s.guideObject()).TargetPose(), glm::vec2(1, 0));
}

TEST(Guide, ThePlayersShapeIsComparedInsideTheUnitDisc) {
    GuideRun s(Point("A", 10, {1, 0}));
    s.PlayerEnters();
    // Two units to the right: the shape value heads for (2, 0) and is compared as (1, 0).
    s.touch->Press({0, 800});
    s.rt->RunFrame();
    // A quarter of the 1080 pixel width is one unit of shape value, so 540 pixels to the right ask
    // for 2.
    s.touch->Move({540, 800});
    s.rt->RunFrames(240);
    auto& color = *s.guideObject().GetComponent<PoseColor>();
    // Past length 1 the compared pose stays on the unit circle, so it reads 1 without the shape
    // value having settled exactly on 2.
    EXPECT_NEAR(color.CurrentPose().x, 1.0f, 1e-6f);
    EXPECT_NEAR(color.CurrentPose().y, 0.0f, 1e-6f);
    // The limited pose equals the point's (1, 0), so the error is 0 and the colour green. Compared
    // as (2, 0) it would be off by 1 and show red.
    EXPECT_EQ(s.Shown(), (Engine::Color{0, 1, 0, 1}));
}

TEST(Guide, RunningIntoTheTriggerMovesItOn) {
    GuideRun s(Point("A", 10, {0, 0}) + ", " + Point("B", 20, {0, 0}));
    Engine::Transform& body = s.Object("Character/Body").GetTransform();
    // Step towards the guide at z = 3 until the physics reports the overlap.
    for (int i = 0; i < 30 && s.At().empty(); ++i) {
        // At 0.2 a frame, 30 frames cover 6 units, enough to pass z = 3. The frame limit ends the
        // loop even if no contact is reported.
        body.SetPosition(body.Position() + glm::vec3(0, 0, 0.2f));
        s.rt->RunFrame();
    }
    EXPECT_EQ(s.At(), "A");
    // The guide is now at z = 10, ahead of the body: no second step until it gets there.
    s.rt->RunFrames(5);
    EXPECT_EQ(s.At(), "A");
    // Sixty frames cover 12 units, which takes the body past z = 10 from wherever the first
    // contact stopped it.
    for (int i = 0; i < 60 && s.At() == "A"; ++i) {
        body.SetPosition(body.Position() + glm::vec3(0, 0, 0.2f));
        s.rt->RunFrame();
    }
    EXPECT_EQ(s.At(), "B");
    // The boxes touch before their centres meet, so the body is expected between z = 9 and z = 10,
    // just short of the guide.
    EXPECT_NEAR(body.Position().z, 9.5f, 0.5f);
}

TEST(Guide, PointsLeftBehindByALevelWithoutAGuideAreNotHandedOn) {
    // The first scene has points and no guide; its points die with it.
    ContentScene s(R"({"objects": [{"name": "Old", "transform": {"position": [0, 0, 10]},
                       "components": [{"type": "Morphing.Guide.PosePoint"}]}]})",
                   {{"scenes/Other.json", GuideScene(Point("New", 10, {0, 0}))},
                    {"materials/Guide.json", R"({"color": [1, 1, 1]})"}});
    s.rt->RunFrame();
    // With no guide to collect it, the point stays in a buffer that outlives any single guide,
    // hence the static call.
    EXPECT_EQ(Teleporter::BufferedPointCount(), 1);
    // Old and New share z = 10 on purpose: if Old were still counted after the scene change, New
    // would be left out as a duplicate.
    ASSERT_TRUE(s.rt->LoadSceneNow(1));
    s.rt->RunFrame();
    EXPECT_FALSE(s.rt.log->Contains(
        "Pose point 'New' is at z = 10, where pose point 'Old' already is; it is left out of the "
        "guide's points"));
    auto& guide = s.Get<Teleporter>("Guide");
    EXPECT_EQ(guide.PointCount(), 1);
    // Collecting the points empties the buffer, so nothing is left for a later scene's guide.
    EXPECT_EQ(Teleporter::BufferedPointCount(), 0);
}

} // namespace
