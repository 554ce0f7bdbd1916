#include "engine/core/Transform.h"
#include "engine/physics/TriggerRelay.h"
#include "engine/plugins/PathFollower.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Project.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Label.h"
#include "game/Game/Coin.h"
#include "game/Morphing/Guide/PosePoint.h"
#include "game/Obstacles/Obstacle.h"
#include "game/Running/Finish.h"
#include "game/Shared/LevelInfo.h"
#include "tests/support/TestRuntime.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// What a level holds that a player has to deal with, read from the loaded scene.
struct Contents {
    std::vector<glm::vec2> poses;
    std::set<float> obstacleLanes; // x of the obstacles' centres
    int coins = 0;
    int coinsOffCentre = 0;
    int walls = 0;
    int packs = 0;
    int relays = 0;
    float seconds = 0; // at the character's speed, from the start to the finish line
    std::string tip;   // the help line, when it shows
};

Contents Read(Engine::Runtime& rt) {
    Contents c;
    float speed = 0;
    float finish = 0;
    for (const auto& o : rt.ActiveScene().Objects()) {
        const std::string& layer = rt.GetProject().LayerName(o->Layer());
        c.walls += layer == "Wall" ? 1 : 0;
        c.packs += layer == "Pack" ? 1 : 0;
        c.relays += o->GetComponent<Engine::TriggerRelay>() != nullptr ? 1 : 0;
        if (const auto* p = o->GetComponent<Morphing::Guide::PosePoint>()) {
            c.poses.push_back(p->BestPose());
        }
        if (o->GetComponent<Obstacles::Obstacle>() != nullptr) {
            c.obstacleLanes.insert(o->GetTransform().Position().x);
        }
        if (o->GetComponent<Game::Coin>() != nullptr) {
            ++c.coins;
            c.coinsOffCentre += std::abs(o->GetTransform().Position().x) >= 1.0f ? 1 : 0;
        }
        if (const auto* f = o->GetComponent<Engine::PathFollower>()) {
            speed = f->FollowSpeed();
        }
        if (o->GetComponent<Running::Finish>() != nullptr) {
            finish = o->GetTransform().Position().z;
        }
    }
    c.seconds = speed > 0 ? finish / speed : 0;
    const Engine::SceneObject& tip = TestSupport::FindObject(rt, "Interface/Tip");
    if (tip.ActiveInHierarchy()) {
        c.tip = TestSupport::ComponentOf<Engine::Label>(tip).Text();
    }
    return c;
}

// A fresh install plays the two tutorials first, each short, with a line of help, and
// each about one thing: the first asks for tall, wide and in-between shapes with nothing to
// avoid; the second has blocks in more than one lane, coins off the centre line and no
// shapes to take. The levels after them show no help line.
TEST(BundledTutorials, AFreshInstallPlaysTwoShortLessonsOfOneThingEach) {
    TestSupport::TestRuntime rt(TestSupport::BundledContent());
    ASSERT_TRUE(rt->LoadSceneNow(0));
    rt->RunFrames(2);
    ASSERT_EQ(rt->ActiveSceneName(), "Tutorial1");
    const Contents reshape = Read(*rt);

    TestSupport::FindComponent<Shared::LevelInfo>(*rt, "LevelInfo").NextLevel();
    rt->RunFrames(2);
    ASSERT_EQ(rt->ActiveSceneName(), "Tutorial2");
    const Contents shift = Read(*rt);

    TestSupport::FindComponent<Shared::LevelInfo>(*rt, "LevelInfo").NextLevel();
    rt->RunFrames(2);
    ASSERT_EQ(rt->ActiveSceneName(), "Level1");
    EXPECT_EQ(Read(*rt).tip, "");

    for (const Contents* c : {&reshape, &shift}) {
        EXPECT_GE(c->seconds, 10.0f);
        EXPECT_LE(c->seconds, 20.0f);
        EXPECT_NE(c->tip, "");
        EXPECT_EQ(c->walls + c->packs + c->relays, 0);
    }

    bool tall = false, wide = false, between = false;
    for (const glm::vec2 pose : reshape.poses) {
        tall = tall || pose.y >= 0.6f;
        wide = wide || pose.y <= -0.6f;
        between = between || std::abs(pose.y) < 0.6f;
    }
    EXPECT_TRUE(tall && wide && between) << reshape.poses.size() << " pose points";
    EXPECT_TRUE(reshape.obstacleLanes.empty());

    EXPECT_TRUE(shift.poses.empty());
    EXPECT_GE(shift.obstacleLanes.size(), 2u);
    EXPECT_GT(shift.coinsOffCentre, shift.coins / 2);
}

} // namespace
