/*
 * Checks animation clips from construction to playback, saving and refusal of bad input. Clips are
 * either built in code or parsed from JSON, added to an Animation on a scene object, and then
 * driven by running frames by hand, with transforms, UI values, logged messages and recorded event
 * calls read back afterwards. A 60 frames per second clock underlies the expected numbers: a frame
 * works at the time it begins, and once it has run the clock already reads the start of the next.
 * Later tests load clips through a temporary content folder, so the files must be written before
 * the runtime opens it.
 */
#include "engine/animation/Animation.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneFiles.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>

namespace {

using Engine::Animation;
using Engine::AnimationClip;
using Engine::Json;
using Property = AnimationClip::Property;

// Fills the fields directly, so none of the checks that FromJson makes on a clip apply here.
// Events may therefore be listed out of time order, as the "Ticks" clip below does.
AnimationClip Clip(std::string name, float length, std::vector<AnimationClip::Curve> curves = {},
                   std::vector<AnimationClip::Event> events = {}) {
    AnimationClip c;
    c.name = std::move(name);
    c.length = length;
    c.curves = std::move(curves);
    c.events = std::move(events);
    return c;
}

// The keys are offsets, because the curve is relative: Rise(60, 0.5f) on an object standing at y
// 20 passes 50 after a quarter second and ends at 80.
AnimationClip::Curve Rise(float height, float over) {
    AnimationClip::Curve c;
    c.property = Property::Position;
    c.relative = true;
    c.keys = {{0, {0, 0, 0}}, {over, {0, height, 0}}};
    return c;
}

// Counts the calls an animation event makes on it.
class Counter : public Engine::Component {
public:
    // Clip events find their target through the names given here, so these strings must match the
    // "operation" text in the clips. "Nobody" is left out of them on purpose by the event test.
    static void Reflect(Engine::Fields<Counter>& f) {
        f.Operation("Tick", &Counter::Tick).Operation("Replay", &Counter::Replay);
    }
    // Keeps the time of the call as well as the count, so a test can tell which frame made it.
    void Tick() { ticks.push_back(Engine::Time::GameTime()); }
    // Starts another clip from inside an event call, while the Animation is still updating the
    // first one. The object needs an Animation that holds a clip named "Short".
    void Replay() {
        ++replays;
        GetComponent<Animation>()->Play("Short");
    }
    std::vector<float> ticks;
    int replays = 0;
};
// The scene text in ClipContent creates the component by this name, so the two strings must change
// together.
ENGINE_REGISTER_COMPONENT(Counter, "Test.AnimationCounter")

class AnimationTest : public ::testing::Test {
protected:
    // "Fly" is added first and no default is set, which is what makes it the default clip in the
    // tests that call Play without a name. The start position is not zero, so that a relative
    // curve gives a different result from an absolute one.
    AnimationTest() {
        rt->CreateScene("S");
        object = &rt->CreateObject("Text");
        object->GetTransform().SetLocalPosition({10, 20, 0});
        animation = object->AddComponent<Animation>();
        // 0.5 s up by 60, then 0.5 s held there.
        animation->AddClip(Clip("Fly", 1, {Rise(60, 0.5f)}));
        animation->AddClip(Clip("Blink", 0.25f));
    }
    TestSupport::TestRuntime rt;
    Engine::SceneObject* object = nullptr;
    Animation* animation = nullptr;
};

TEST_F(AnimationTest, DefaultClipPlaysOnceForItsLength) {
    ASSERT_NE(animation->DefaultClip(), nullptr);
    EXPECT_EQ(animation->DefaultClip()->name, "Fly");
    EXPECT_FALSE(animation->IsPlaying());
    // Play is called between frames, so the frame that follows begins exactly at the start time
    // and shows the clip at 0 s.
    rt->RunFrame();
    const float start = Engine::Time::GameTime();
    ASSERT_TRUE(animation->Play());
    EXPECT_TRUE(animation->IsPlaying("Fly"));
    EXPECT_FALSE(animation->IsPlaying("Blink"));
    std::vector<float> heights;
    while (Engine::Time::GameTime() - start < 1.5f) {
        rt->RunFrame();
        heights.push_back(object->GetTransform().LocalPosition().y);
        const float elapsed = Engine::Time::GameTime() - start;
        // The clock has moved on by now, so the clip counts as over once the next frame's start
        // reaches its length: the frame begun at 59/60 s is the last, and IsPlaying is false
        // straight after it.
        EXPECT_EQ(animation->IsPlaying(), elapsed < 1.0f) << elapsed;
    }
    // Linear up to the last key, then held; x and z untouched.
    EXPECT_NEAR(heights[14], 20 + 60 * (14.0f / 60) / 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(heights.back(), 80);
    EXPECT_EQ(object->GetTransform().LocalPosition().x, 10);
    // Played again, a relative curve starts from where the object stands now.
    animation->Play();
    // The last of the 40 frames begins at 39/60 = 0.65 s, past the last key at 0.5 s, so the full
    // rise is added to the 80 left by the first run.
    rt->RunFrames(40);
    EXPECT_FLOAT_EQ(object->GetTransform().LocalPosition().y, 140);
}

TEST_F(AnimationTest, NamedClipsAndUnknownNames) {
    animation->SetDefaultClip("Blink");
    EXPECT_EQ(animation->DefaultClip()->name, "Blink");
    EXPECT_TRUE(animation->Play());
    EXPECT_TRUE(animation->IsPlaying("Blink"));
    EXPECT_FALSE(animation->Play("Spin"));
    EXPECT_TRUE(rt.log->Contains("Animation has no clip 'Spin'"));
    // Setting an unknown default is not refused at once; it shows when Play finds no clip and
    // returns false.
    animation->SetDefaultClip("Gone");
    EXPECT_FALSE(animation->Play());
    animation->Stop();
    EXPECT_FALSE(animation->IsPlaying());
    // A clip without curves leaves the object where it is.
    EXPECT_EQ(object->GetTransform().LocalPosition(), glm::vec3(10, 20, 0));
}

TEST_F(AnimationTest, HidingTheObjectStopsTheClip) {
    animation->Play("Fly");
    rt->RunFrames(3);
    object->SetActive(false);
    // No frame runs between hiding and this check, so the clip has to stop within SetActive
    // itself. After three frames the one-second clip could not have ended by itself.
    EXPECT_FALSE(animation->IsPlaying());
}

TEST_F(AnimationTest, CurvesKeyAChildsRectangleScaleAndAlphaFromWhereTheyStood) {
    Engine::SceneObject& canvasChild = rt->CreateObject("Coin", &object->GetTransform());
    auto* rect = canvasChild.AddComponent<Engine::RectTransform>();
    rect->SetAnchors({0.2f, 0.4f}, {0.2f, 0.4f});
    auto* image = canvasChild.AddComponent<Engine::Image>();
    image->SetColor({1, 0.8f, 0, 0.5f});
    // A key without a "value" stands for the value the property had when the clip started, as in
    // the first anchorMin and alpha keys. Paths are looked up from the object that holds the
    // Animation, so "Coin" is its child.
    Json j = Json::parse(R"({"name": "Fly", "length": 1, "curves": [
        {"path": "Coin", "property": "anchorMin", "keys": [{"time": 0}, {"time": 1, "value": [1, 1]}]},
        {"path": "Coin", "property": "scale", "keys": [{"time": 0, "value": [1, 1, 1]},
                                                      {"time": 0.5, "value": [0.5, 0.5, 1]}]},
        {"path": "Coin", "property": "alpha", "keys": [{"time": 0.5}, {"time": 1, "value": 1}]},
        {"path": "Missing", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}]}]})");
    // This is a second Animation on the same object. The fixture's own one also has a "Fly" clip
    // but is never played here, so it does not disturb the values.
    auto* fly = object->AddComponent<Animation>();
    fly->AddClip(AnimationClip::FromJson(j, ""));
    rt->RunFrame();
    const float start = Engine::Time::GameTime();
    ASSERT_TRUE(fly->Play());
    // A missing target is reported by Play before any frame runs, and it costs only that curve:
    // Play has returned true and the others still move.
    EXPECT_TRUE(rt.log->Contains("Animation clip 'Fly' keys position of 'Missing', but there is "
                                 "no object there"));
    // Expected values at a time after the start. At 0.25 s the anchor is 0.2 + 0.25 * 0.8 = 0.4 by
    // 0.4 + 0.25 * 0.6 = 0.55, and the scale is halfway from 1 to 0.5, so 0.75. At 0.75 s alpha is
    // halfway from 0.5 to 1, again 0.75. The times must ascend, since the clock is only run
    // forward.
    struct Check {
        float at;
        glm::vec2 anchor;
        float scale;
        float alpha;
    };
    // Anchors from their starting value, scale from its first key and then held, alpha held
    // at its start until its first key.
    for (const Check& c :
         {Check{0.25f, {0.4f, 0.55f}, 0.75f, 0.5f}, Check{0.75f, {0.8f, 0.85f}, 0.5f, 0.75f},
          Check{2.0f, {1, 1}, 0.5f, 1}}) {
        SCOPED_TRACE(c.at);
        // Between frames the clock reads the next frame's start: run the frame that
        // begins at c.at.
        while (Engine::Time::GameTime() - start < c.at - 1e-4f) {
            rt->RunFrame();
        }
        rt->RunFrame();
        EXPECT_NEAR(rect->AnchorMin().x, c.anchor.x, 1e-4f);
        EXPECT_NEAR(rect->AnchorMin().y, c.anchor.y, 1e-4f);
        // Keying one anchor must leave the other alone, just as the alpha curve below must not
        // touch the green channel.
        EXPECT_EQ(rect->AnchorMax(), glm::vec2(0.2f, 0.4f));
        EXPECT_NEAR(canvasChild.GetTransform().LocalScale().x, c.scale, 1e-4f);
        EXPECT_NEAR(image->GetColor().a, c.alpha, 1e-4f);
        EXPECT_FLOAT_EQ(image->GetColor().g, 0.8f);
    }
}

TEST_F(AnimationTest, EventsCallOperationsByNameAtTheirTimeOnce) {
    auto* counter = object->AddComponent<Counter>();
    animation->AddClip(
        Clip("Ticks", 0.5f, {}, {{0, "Tick"}, {0.25f, "Tick"}, {0.5f, "Tick"}, {0.3f, "Nobody"}}));
    animation->AddClip(Clip("Short", 0, {}, {{0, "Tick"}}));
    animation->AddClip(Clip("Again", 0.1f, {}, {{0.1f, "Replay"}}));
    rt->RunFrame();
    const float start = Engine::Time::GameTime();
    animation->Play("Ticks");
    EXPECT_TRUE(counter->ticks.empty()) << "events are called in the frame's update";
    // Sixty frames run well past the half-second clip, so a count of exactly three shows that no
    // event repeats and that the one lying on the clip's end is not lost.
    rt->RunFrames(60);
    ASSERT_EQ(counter->ticks.size(), 3u);
    EXPECT_FLOAT_EQ(counter->ticks[0], start);
    // The first frame at or past each event's time.
    EXPECT_NEAR(counter->ticks[1] - start, 15.0f / 60, 1e-4f);
    EXPECT_NEAR(counter->ticks[2] - start, 30.0f / 60, 1e-4f);
    // The expected index is that of the newest log entry, so anything logged after this message
    // makes the check fail.
    EXPECT_EQ(rt.log->IndexOf("Animation clip 'Ticks' calls 'Nobody', which no component of "
                              "'Text' has"),
              static_cast<int>(rt.log->entries.size()) - 1);

    // A clip of length 0 still calls its events at 0, once.
    counter->ticks.clear();
    animation->Play("Short");
    rt->RunFrames(5);
    EXPECT_EQ(counter->ticks.size(), 1u);

    // An event that starts another clip: that clip plays on, and the first one ends there.
    counter->ticks.clear();
    animation->Play("Again");
    // The "Replay" event at 0.1 s falls in the seventh frame (6/60 s), which leaves three more for
    // "Short" to make its single Tick.
    rt->RunFrames(10);
    EXPECT_EQ(counter->replays, 1);
    EXPECT_EQ(counter->ticks.size(), 1u);
}

// A content folder with one clip file and a scene whose objects use it.
struct ClipContent {
    ClipContent() {
        // The order of this list gives the indices the tests load by: 0 is Main, 1 is Bad.
        dir.Write("project.json", R"({"scenes": ["scenes/Main.json", "scenes/Bad.json"]})");
        dir.Write("clips/Flight.json", R"({
  "length": 0.5,
  "curves": [{"property": "position", "relative": true,
              "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [0, 10, 0]}]}],
  "events": [{"time": 0.5, "operation": "Tick"}]
})");
        dir.Write("clips/Broken.json", R"({
  "length": 0.5,
  "curves": [{"property": "anchorMin",
              "keys": [{"time": 0, "value": [0, 0, 0]}]}]
})");
        dir.Write("scenes/Main.json", R"({"objects": [
          {"name": "A", "components": [{"type": "Animation", "_clips": ["clips/Flight.json"]},
                                       {"type": "Test.AnimationCounter"}]},
          {"name": "B", "components": [{"type": "Animation",
             "_clips": ["clips/Flight.json", {"name": "Inline", "length": 2}]}]}
        ]})");
        dir.Write("scenes/Bad.json", R"({"objects": [
          {"name": "A", "components": [{"type": "Animation", "_clips": ["clips/Broken.json"]}]}
        ]})");
    }
    TestSupport::TempDir dir;
};

class ClipFilesTest : public ::testing::Test, protected ClipContent {
protected:
    // Base classes are constructed before members, so ClipContent has written its files by the
    // time the runtime gets the path. Destruction runs in reverse, so the runtime goes before the
    // folder does.
    TestSupport::TestRuntime rt{dir.Path()};
};

TEST_F(ClipFilesTest, AClipFileIsReadOnceSharedAndWrittenBackByItsPath) {
    ASSERT_TRUE(rt->LoadSceneNow(0));
    auto& a = TestSupport::FindComponent<Animation>(*rt, "A");
    auto& b = TestSupport::FindComponent<Animation>(*rt, "B");
    ASSERT_NE(a.DefaultClip(), nullptr);
    // The clip file holds no "name", so the clip takes its name from the file, without folder or
    // extension.
    EXPECT_EQ(a.DefaultClip()->name, "Flight");
    // Compares the pointers, not the contents: both objects must hold the very same clip.
    EXPECT_EQ(a.DefaultClip(), b.FindClip("Flight"));
    ASSERT_NE(b.FindClip("Inline"), nullptr);

    a.Play();
    rt->RunFrames(40);
    EXPECT_EQ(TestSupport::FindComponent<Counter>(*rt, "A").ticks.size(), 1u);
    EXPECT_FLOAT_EQ(TestSupport::FindObject(*rt, "A").GetTransform().LocalPosition().y, 10);

    // A clip that came from a file is saved as its path, while an inline one is written out in
    // full.
    const Json saved = Engine::SceneFiles::Save(rt->ActiveScene(), rt->GetProject());
    const Json& clips = saved["objects"][1]["components"][0]["_clips"];
    EXPECT_EQ(clips[0], "clips/Flight.json");
    EXPECT_EQ(clips[1]["name"], "Inline");
    EXPECT_EQ(clips[1]["length"], 2);
}

TEST_F(ClipFilesTest, AFaultInAClipFileNamesTheClipFileLineAndField) {
    EXPECT_FALSE(rt->LoadSceneNow(1));
    ASSERT_TRUE(rt->LastContentError().has_value());
    const Engine::ContentError& e = *rt->LastContentError();
    // The error has to name the clip file, although it was the scene that was being loaded.
    EXPECT_EQ(e.file, "clips/Broken.json");
    EXPECT_EQ(e.line, 4);
    EXPECT_EQ(e.field, "/curves/0/keys/0/value");
    EXPECT_EQ(e.reason, "expected an array of 2 numbers");
}

TEST(AnimationClipFormat, BadClipsAreRefusedWithTheMemberAndReason) {
    // The pointer is the JSON path to the refused member, and the reason is the whole text of the
    // exception, so a reworded message has to be changed here too.
    struct Case {
        const char* json;
        const char* pointer;
        const char* reason;
    };
    for (const Case& c : {
             Case{R"({"name": "X", "length": -1})", "/length",
                  "expected a time from 0 to 3600 seconds, got -1"},
             Case{R"({"name": "X", "length": 3601})", "/length",
                  "expected a time from 0 to 3600 seconds, got 3601"},
             Case{R"({"name": "X", "speed": 1})", "/speed", "unknown member of a clip"},
             Case{R"({"length": 1})", "", "an inline clip needs a \"name\""},
             Case{R"({"name": "X", "curves": [{"property": "colour", "keys": [{"time": 0}]}]})",
                  "/curves/0/property", "unknown property 'colour'"},
             Case{R"({"name": "X", "curves": [{"property": "alpha", "keys": []}]})",
                  "/curves/0/keys", "a curve needs a \"keys\" array with at least one key"},
             Case{R"({"name": "X", "curves": [{"property": "alpha",
                      "keys": [{"time": 1}, {"time": 0.5}]}]})",
                  "/curves/0/keys/1/time", "keys must be in time order"},
             Case{R"({"name": "X", "length": 1, "events": [{"time": 2, "operation": "A"}]})",
                  "/events/0/time",
                  "the event comes after the clip's end (1.0 s) and would never be called"},
             Case{R"({"name": "X", "events": [{"time": 0}]})", "/events/0",
                  "an event needs the name of the \"operation\" it calls"},
         }) {
        SCOPED_TRACE(c.json);
        try {
            AnimationClip::FromJson(Json::parse(c.json), "");
            // Reached only when FromJson throws nothing, which would mean that a bad clip got
            // through.
            ADD_FAILURE() << "accepted";
        } catch (const Engine::ClipFormatError& e) {
            EXPECT_EQ(e.Pointer(), c.pointer);
            EXPECT_EQ(std::string(e.what()), c.reason);
        }
    }
}

} // namespace
