/*
 * Follows a coin from touch to balance in a small scene: contact with the tagged body hides the
 * coin, gives a haptic pulse and sends out a pooled copy, whose clip event adds the money before
 * the copy goes back to the pool. The fixture loads a new scene for each test and advances it
 * frame by frame, so the expected counts start from zero. Some tests move a body through the
 * physics, others call the pool or the coin gain directly to leave the collision out.
 */
#include "engine/animation/Animation.h"
#include "engine/core/Time.h"
#include "engine/plugins/Haptics.h"
#include "engine/render/Camera.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/RectTransform.h"
#include "game/Game.UI.Effects/AnimatedCoin.h"
#include "game/Game.UI.Effects/CoinGainEffect.h"
#include "game/Game/Money.h"
#include "game/Shared/LevelInfo.h"
#include "tests/game/running/SceneFixture.h"

#include <gtest/gtest.h>

using Game::UI::Effects::AnimatedCoin;
using Game::UI::Effects::CoinGainEffect;

// Gives the tests the effect's own pool by reference, so taking and returning copies here changes
// what the effect itself will hand out next.
struct CoinGainEffectTestAccess {
    static CoinGainEffect::RubyPull& Pool(CoinGainEffect& e) { return e._effectPull; }
};

namespace {

using Shared::LevelInfo;

// The character's body, two coins side by side, one further on, a camera looking along the
// level and the interface's coin effect with a pool of two and a flight of 0.5 s that adds
// the coin at its end.
const char* kCoins = R"({"objects": [
    {"name": "LevelInfo", "components": [{"type": "Shared.LevelInfo"}]},
    {"name": "Body", "tag": "Player", "layer": "Character",
     "components": [{"type": "Rigidbody", "_isKinematic": true}, {"type": "BoxCollider"}]},
    {"name": "Stranger", "tag": "Finish", "layer": "Character", "transform": {"position": [20, 0, 0]},
     "components": [{"type": "Rigidbody", "_isKinematic": true}, {"type": "BoxCollider"}]},
    {"name": "Coins", "children": [
        {"name": "Left", "layer": "Trigger", "transform": {"position": [-0.3, 0, 5]},
         "components": [{"type": "SphereCollider", "_isTrigger": true, "_radius": 0.3},
                        {"type": "Game.Coin", "_effectPosition": "Coins/Left/Top"}],
         "children": [{"name": "Top", "transform": {"position": [0, 1, 0]}}]},
        {"name": "Right", "layer": "Trigger", "transform": {"position": [0.3, 0, 5]},
         "components": [{"type": "SphereCollider", "_isTrigger": true, "_radius": 0.3},
                        {"type": "Game.Coin", "_effectPosition": "Coins/Right"}]},
        {"name": "Far", "layer": "Trigger", "transform": {"position": [0, 0, 30]},
         "components": [{"type": "SphereCollider", "_isTrigger": true, "_radius": 0.3},
                        {"type": "Game.Coin", "_effectPosition": "Coins/Far"}]}]},
    {"name": "Main Camera", "tag": "MainCamera", "transform": {"position": [0, 1, -5]},
     "components": [{"type": "Camera", "_fieldOfView": 60}]},
    {"name": "Canvas", "components": [{"type": "UI.RectTransform"}, {"type": "UI.Canvas"}],
     "children": [
        {"name": "Effect", "components": [
            {"type": "UI.RectTransform", "_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0]},
            {"type": "Game.UI.Effects.CoinGainEffect", "_pullSize": 2,
             "_effectPull": {"_prefab": "Canvas/Effect/Template"}}],
         "children": [{"name": "Template", "active": false, "components": [
            {"type": "UI.RectTransform", "_anchorMax": [0.9, 0.9], "_pivot": [0, 0]},
            {"type": "Animation", "_clips": [
                {"name": "Flight", "length": 0.5, "events": [{"time": 0.5, "operation": "AddMoney"}]},
                {"name": "Blink", "length": 0}]},
            {"type": "Game.UI.Effects.AnimatedCoin", "_animation": "Canvas/Effect/Template",
             "_offsetMin": [-4, -4], "_offsetMax": [6, 6]}]}]}]}
]})";

class CoinTest : public ::testing::Test {
protected:
    // The scene member is initialised before this body runs. One frame is played here so that each
    // test starts from a scene that has already been stepped.
    CoinTest() {
        EXPECT_TRUE(scene.loaded);
        scene.Runtime().RunFrame();
    }
    // Puts the body there; the physics sees it at the next step.
    void MoveBody(const char* path, glm::vec3 to) {
        // Setting the position alone collects nothing. The frame run afterwards lets the physics
        // find the contact, so callers can check the result as soon as this returns.
        scene.Object(path).GetTransform().SetPosition(to);
        scene.Runtime().RunFrame();
    }
    CoinGainEffect::RubyPull& Pool() {
        return CoinGainEffectTestAccess::Pool(scene.Get<CoinGainEffect>("Canvas/Effect"));
    }
    // A collected coin is deactivated, not destroyed, so its path can still be looked up and a
    // restart can bring it back.
    bool Shown(const char* coin) { return scene.Object(coin).ActiveInHierarchy(); }

    RunningTests::SceneFixture scene{kCoins};
};

TEST_F(CoinTest, OnlyTheTagPlayerCollectsAndTwoCoinsInOneStepBothCount) {
    // The effect has filled its pool to _pullSize by now, before any coin is taken.
    EXPECT_EQ(Pool().HiddenCount(), 2);
    MoveBody("Stranger", {-0.3f, 0, 5});
    // The same word in another letter case is another tag.
    scene.Object("Stranger").SetTag("player");
    // The second try uses the right coin, which the stranger has not touched yet, so the contact
    // is new and only the tag can keep the coin from being collected.
    MoveBody("Stranger", {0.3f, 0, 5});
    EXPECT_TRUE(Shown("Coins/Left"));
    EXPECT_TRUE(Shown("Coins/Right"));
    MoveBody("Stranger", {20, 0, 0});

    // The coins' centres are at x -0.3 and 0.3 with a radius of 0.3, so they span -0.6 to 0 and 0
    // to 0.6. A body centred at x 0 reaches both in the same step, while the far coin is 25 units
    // further on.
    MoveBody("Body", {0, 0, 5});
    EXPECT_FALSE(Shown("Coins/Left"));
    EXPECT_FALSE(Shown("Coins/Right"));
    EXPECT_TRUE(Shown("Coins/Far"));
    EXPECT_EQ(Engine::Haptics::Current().PulseCount(), 2);
    // Each has its own flying copy, placed at the screen point of its effect position.
    ASSERT_EQ(Pool().ActiveCount(), 2);
    // Anchors are gathered first and searched afterwards, so the test does not depend on which
    // coin the physics reports first.
    std::vector<glm::vec2> anchors;
    for (const auto& copy : Pool().Active()) {
        const auto* rect = &TestSupport::ComponentOf<Engine::RectTransform>(copy->GetSceneObject());
        anchors.push_back(rect->AnchorMin());
        // Only the minimum anchor follows the coin. The maximum keeps the template's 0.9, and the
        // offsets come from the AnimatedCoin fields, not from the template's RectTransform.
        EXPECT_EQ(rect->AnchorMax(), glm::vec2(0.9f, 0.9f));
        EXPECT_EQ(rect->OffsetMin(), glm::vec2(-4, -4));
        EXPECT_EQ(rect->OffsetMax(), glm::vec2(6, 6));
    }
    const Engine::Camera& camera = *Engine::Camera::Main();
    // The left coin's effect position is its child Top, one unit above it, while the right coin
    // names itself. That puts the points at heights 1 and 0 at the same depth, so the left one
    // must come out higher on the screen.
    const glm::vec3 left = camera.WorldToViewportPoint({-0.3f, 1, 5});
    const glm::vec3 right = camera.WorldToViewportPoint({0.3f, 0, 5});
    // The conversion to vec2 drops the depth. The comparison is exact, so the camera has to stand
    // where it stood when the copies were placed.
    EXPECT_NE(std::find(anchors.begin(), anchors.end(), glm::vec2(left)), anchors.end());
    EXPECT_NE(std::find(anchors.begin(), anchors.end(), glm::vec2(right)), anchors.end());
    EXPECT_GT(left.y, right.y);

    // At 60 frames a second, 40 frames are about 0.67 s, enough for the 0.5 s flight and the frame
    // after it. Each copy adds one coin, hence a balance of 2.
    scene.Runtime().RunFrames(40);
    EXPECT_EQ(Game::Money::Value(), 2);
    EXPECT_EQ(Pool().ActiveCount(), 0);
    EXPECT_EQ(Pool().HiddenCount(), 2);
}

TEST_F(CoinTest, ARestartShowsEveryCollectedCoinAgain) {
    MoveBody("Body", {0, 0, 5});
    MoveBody("Body", {0, 0, 30});
    EXPECT_FALSE(Shown("Coins/Left"));
    EXPECT_FALSE(Shown("Coins/Far"));
    scene.Get<LevelInfo>("LevelInfo").Restart();
    for (const char* coin : {"Coins/Left", "Coins/Right", "Coins/Far"}) {
        EXPECT_TRUE(Shown(coin)) << coin;
    }
    // Shown again, a coin can be collected again.
    MoveBody("Body", {0, 0, 60});
    // The body was on the far coin when the restart showed it again. Going to z 60 first ends that
    // overlap, so coming back is a fresh entry.
    MoveBody("Body", {0, 0, 30});
    EXPECT_FALSE(Shown("Coins/Far"));
    // Three coins in the first pass and the far one a second time make four pulses. A coin
    // collected twice by one contact would raise the count.
    EXPECT_EQ(Engine::Haptics::Current().PulseCount(), 4);
}

// The pool starts with two copies, so the third request has to create one. Hidden copies work as a
// stack, and the active list keeps the order in which copies were handed out.
TEST_F(CoinTest, ThePoolHandsOutTheLastReturnedFirstAndGrowsAtTheRoot) {
    auto& pool = Pool();
    Engine::Transform& effect = scene.Object("Canvas/Effect").GetTransform();
    AnimatedCoin* a = pool.GetOne();
    AnimatedCoin* b = pool.GetOne();
    AnimatedCoin* c = pool.GetOne();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->GetTransform().Parent(), &effect);
    EXPECT_EQ(b->GetTransform().Parent(), &effect);
    // All copies out: a new one at the root of the scene.
    EXPECT_EQ(c->GetTransform().Parent(), nullptr);
    EXPECT_TRUE(c->GetSceneObject().ActiveInHierarchy());
    pool.Return(a);
    pool.Return(c);
    EXPECT_FALSE(c->GetSceneObject().ActiveInHierarchy());
    EXPECT_EQ(pool.HiddenCount(), 2);
    // a went back before c, so c is on top and comes out first. With b never returned, the active
    // order becomes b, c, a.
    EXPECT_EQ(pool.GetOne(), c);
    EXPECT_EQ(pool.GetOne(), a);
    ASSERT_EQ(pool.ActiveCount(), 3);
    EXPECT_EQ(pool.Active()[0].Get(), b);
    EXPECT_EQ(pool.Active()[1].Get(), c);
    EXPECT_EQ(pool.Active()[2].Get(), a);
    // The grown pool stays grown; the root copy stays where it was made.
    pool.Return(b);
    pool.Return(c);
    pool.Return(a);
    EXPECT_EQ(pool.HiddenCount(), 3);
    EXPECT_EQ(c->GetTransform().Parent(), nullptr);
}

TEST_F(CoinTest, TheFlightLastsItsClipAndOneFrameAndItsEventAddsTheCoin) {
    // The balance is read from the store once and then kept, so the stored 41 has to be in place
    // before the flight adds to it.
    scene.Runtime().Store().SetInt("Gold", 41);
    const float start = Engine::Time::GameTime();
    LevelInfo::CointGain({0, 0, 5});
    ASSERT_EQ(Pool().ActiveCount(), 1);
    const AnimatedCoin* flying = Pool().Active()[0].Get();
    // A negative value means not seen yet. It also fails the checks below if the event or the
    // return never happens within the 60 frames.
    float added = -1;
    float returned = -1;
    for (int i = 0; i < 60 && returned < 0; ++i) {
        // Taken before the frame runs, so the recorded times count from 0: frame 30 is 0.5 s and
        // frame 31 about 0.517 s. The tolerance of 0.001 s is far below one frame, so being a
        // single frame off fails.
        const float frame = Engine::Time::GameTime() - start;
        scene.Runtime().RunFrame();
        if (added < 0 && Game::Money::Value() == 42) {
            added = frame;
        }
        if (!flying->GetSceneObject().ActiveInHierarchy()) {
            returned = frame;
        }
    }
    // The clip's event at its end (0.5 s), then one frame more until the copy goes back.
    EXPECT_NEAR(added, 0.5f, 1e-3f);
    EXPECT_NEAR(returned, 0.5f + 1.0f / 60, 1e-3f);
    EXPECT_EQ(Game::Money::Value(), 42);
    EXPECT_EQ(scene.Runtime().Store().GetInt("Gold"), 42);
    EXPECT_EQ(Pool().HiddenCount(), 2);
}

TEST_F(CoinTest, AFlightOfLengthZeroGivesTheCopyBackAfterAboutOneFrame) {
    // Both copies are taken while the list is built, before the first one is returned. Taking and
    // returning them one at a time would yield the same copy twice and leave the other on its
    // usual clip.
    for (const auto& copy : {Pool().GetOne(), Pool().GetOne()}) {
        TestSupport::ComponentOf<Engine::Animation>(copy->GetSceneObject()).SetDefaultClip("Blink");
        Pool().Return(copy);
    }
    LevelInfo::CointGain({0, 0, 5});
    const AnimatedCoin* flying = Pool().Active()[0].Get();
    scene.Runtime().RunFrame();
    // Even with a clip of length 0 the copy outlives the first frame and goes back in the second.
    EXPECT_TRUE(flying->GetSceneObject().ActiveInHierarchy());
    scene.Runtime().RunFrame();
    EXPECT_FALSE(flying->GetSceneObject().ActiveInHierarchy());
    // This clip has no event: nothing is added.
    EXPECT_EQ(Game::Money::Value(), 0);
}

} // namespace
