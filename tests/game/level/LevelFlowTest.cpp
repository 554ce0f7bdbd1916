#include "engine/core/Time.h"
#include "engine/runtime/Runtime.h"
#include "engine/store/SettingsStore.h"
#include "game/Game/LevelLoader.h"
#include "game/Shared/LevelInfo.h"
#include "game/Shared/Player.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using Game::LevelLoader;
using Shared::LevelInfo;

using Problem = LevelLoader::Problem;

struct LoaderCase {
    int sceneCount, first, tutorial, levelId, index;
    Problem problem;
};

TEST(LevelLoaderChoice, MapsLevelIdsOntoScenes) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const LoaderCase cases[] = {
        // Twelve scenes, three tutorials: 1..11 own scenes, then a loop over 4..11.
        {12, 1, 3, 1, 1, Problem::None},
        {12, 1, 3, 11, 11, Problem::None},
        {12, 1, 3, 12, 4, Problem::None},
        {12, 1, 3, 19, 11, Problem::None},
        {12, 1, 3, 20, 4, Problem::None},
        // No tutorials: the loop starts again at the first level.
        {6, 1, 0, 1, 1, Problem::None},
        {6, 1, 0, 5, 5, Problem::None},
        {6, 1, 0, 6, 1, Problem::None},
        {6, 1, 0, 7, 2, Problem::None},
        {6, 2, 1, 4, 5, Problem::None},
        {6, 2, 1, 5, 3, Problem::None},
        // The largest id: (2147483646 - 5) rem 5 = 1.
        {6, 1, 0, kMax, 2, Problem::None},
        // No looping scene: the last level scene.
        {4, 1, 3, 4, 3, Problem::NoLoopingScene},
        {4, 1, 5, 9, 3, Problem::NoLoopingScene},
        // Ids below 1 (a store edited by hand, or NextLevel wrapped past the largest id):
        // the first level, whatever the remainder would have given.
        {6, 1, 0, 0, 1, Problem::IdBelowOne},
        {6, 1, 0, -7, 1, Problem::IdBelowOne},
        {6, 1, 0, -4, 1, Problem::IdBelowOne},
        {6, 1, 0, kMin, 1, Problem::IdBelowOne},
        // A tutorial count below 0 counts as 0.
        {6, 1, -2, 7, 2, Problem::NegativeTutorials},
        {6, 1, kMin, 6, 1, Problem::NegativeTutorials},
        // No level scenes at all, or a first level that is the bootstrap: nothing to load.
        {1, 1, 0, 1, -1, Problem::NoLevelScenes},
        {6, 0, 0, 1, -1, Problem::NoLevelScenes},
    };
    for (const LoaderCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "N=" << c.sceneCount << " first=" << c.first
                                        << " T=" << c.tutorial << " id=" << c.levelId);
        const auto choice = LevelLoader::ChooseScene(c.sceneCount, c.first, c.tutorial, c.levelId);
        EXPECT_EQ(choice.index, c.index);
        EXPECT_EQ(choice.problem, c.problem);
    }
}

// The loader's own errors, through real loads: three scenes, two of them tutorials, so no
// level loops.
// A bootstrap with a thousand and one loaders: the first loads the level, the others say
// once that they load nothing (each one loading, and taking every other's events, made a
// million loads and log lines).
TEST(LevelLoaderErrors, OnlyTheFirstOfManyLoadersLoadsAndTheRestAreReportedOnce) {
    TestSupport::TempDir content;
    content.Write("project.json", R"({"scenes": ["scenes/Boot.json", "scenes/A.json"]})");
    std::string objects;
    for (int i = 0; i < 1001; ++i) {
        objects += std::string(i ? ", " : "") + R"({"name": "Loader)" + std::to_string(i) +
                   R"(", "components": [{"type": "Game.LevelLoader"}]})";
    }
    content.Write("scenes/Boot.json", R"({"objects": [)" + objects + "]}");
    content.Write("scenes/A.json", R"({"objects": []})");
    TestSupport::TestRuntime rt(content.Path());
    ASSERT_TRUE(rt->LoadSceneNow(0));
    rt->RunFrames(30);
    EXPECT_EQ(rt->ActiveSceneName(), "A");
    int errors = 0;
    for (const Engine::LogEntry& e : rt.log->entries) {
        errors += e.level == Engine::LogLevel::Error ? 1 : 0;
    }
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(rt.log->Contains("LevelLoader: there is one already (on 'Loader0'); this one "
                                 "and any further ones load nothing"));
    int loaders = 0;
    for (const auto& o : rt->PersistentScene().Objects()) {
        loaders += o->GetComponent<LevelLoader>() != nullptr ? 1 : 0;
    }
    EXPECT_EQ(loaders, 1);
}

TEST(LevelLoaderErrors, IdsWithNoSceneAreReportedAndStayInTheBuildList) {
    TestSupport::TempDir content;
    content.Write("project.json",
                  R"({"scenes": ["scenes/Boot.json", "scenes/A.json", "scenes/B.json"]})");
    content.Write("scenes/Boot.json", R"({"objects": [{"name": "Loader", "components": [
        {"type": "Game.LevelLoader", "_tutorialSceneCount": 2}]}]})");
    content.Write("scenes/A.json", R"({"objects": []})");
    content.Write("scenes/B.json", R"({"objects": []})");
    const struct {
        int levelId;
        const char* scene;
        const char* error;
    } cases[] = {
        {2, "B", nullptr},
        {3, "B",
         "LevelLoader: level id 3 has no scene (firstLevelScene = 1, _tutorialSceneCount = 2, 3 "
         "scenes in the build list leave no looping level); loading scene 2"},
        {0, "A",
         "LevelLoader: level id 0 is below 1 and has no scene; loading the first level "
         "scene 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levelId);
        TestSupport::TestRuntime rt(content.Path());
        rt->Store().SetInt("LevelId", c.levelId);
        ASSERT_TRUE(rt->LoadSceneNow(0));
        rt->RunFrames(2);
        EXPECT_EQ(rt->ActiveSceneName(), c.scene);
        std::vector<Engine::LogEntry> errors;
        for (const auto& e : rt.log->entries) {
            if (e.level == Engine::LogLevel::Error) {
                errors.push_back(e);
            }
        }
        ASSERT_EQ(errors.size(), c.error ? 1u : 0u);
        if (c.error) {
            EXPECT_EQ(errors[0].message, c.error);
            EXPECT_EQ(errors[0].context, "Loader");
        }
    }
}

int startCalls = 0;
int failCalls = 0;
int finishCalls = 0;
std::vector<std::string> order;

struct HubListener : Engine::Component {
    void OnStart() { ++startCalls; }
    void OnFail() { ++failCalls; }
    void OnFinish() {
        order.push_back("finish");
        ++finishCalls;
    }
    void OnCompleted() { order.push_back("completed"); }
};

class LevelHubTest : public ::testing::Test {
protected:
    void SetUp() override {
        startCalls = failCalls = finishCalls = 0;
        order.clear();
    }
    TestSupport::TestRuntime rt;
};

TEST_F(LevelHubTest, StaticOperationsLogAndRaise) {
    auto* l = rt->CreateObject("l").AddComponent<HubListener>();
    LevelInfo::FinishReached(); // no subscribers: both lines still written
    EXPECT_EQ(rt.log->Messages(), (std::vector<std::string>{"Finish reached", "Level completed"}));

    LevelInfo::FinishReachedEvent.Subscribe<&HubListener::OnFinish>(l);
    LevelInfo::LevelCompletedEvent.Subscribe<&HubListener::OnCompleted>(l);
    LevelInfo::LevelFailedEvent.Subscribe<&HubListener::OnFail>(l);
    LevelInfo::LevelStartEvent.Subscribe<&HubListener::OnStart>(l);
    LevelInfo::FinishReached();
    EXPECT_EQ(order, (std::vector<std::string>{"finish", "completed"}));

    rt.log->entries.clear();
    auto& zone = rt->CreateObject("Spikes");
    LevelInfo::DeadZoneReached(zone);
    LevelInfo::LevelFailed();
    EXPECT_EQ(failCalls, 2); // the hub refuses neither
    ASSERT_EQ(rt.log->entries.size(), 2u);
    EXPECT_EQ(rt.log->entries[0].level, Engine::LogLevel::Warning);
    EXPECT_EQ(rt.log->entries[0].message, "Dead zone reached, Spikes");
    EXPECT_EQ(rt.log->entries[0].context, "Spikes");
    EXPECT_EQ(rt.log->entries[1].message, "Level failed");

    LevelInfo::LevelStart();
    LevelInfo::LevelStart();
    EXPECT_EQ(startCalls, 2);
    EXPECT_EQ(LevelInfo::Count(), 1);

    rt.log->entries.clear();
    LevelInfo::PartyLocked();
    LevelInfo::PartyUnlocked();
    EXPECT_TRUE(rt.log->entries.empty());
}

TEST_F(LevelHubTest, LevelIdIsReadFromTheStoreAndAdvanced) {
    auto* hub = rt->CreateObject("Hub").AddComponent<LevelInfo>();
    EXPECT_EQ(LevelInfo::LevelId(), 1);
    hub->NextLevel();
    EXPECT_EQ(rt->Store().GetInt("LevelId"), 2);
    EXPECT_EQ(LevelInfo::LevelId(), 2);
    EXPECT_TRUE(rt.log->Contains("Next level 2"));
    EXPECT_EQ(Engine::SettingsStore(rt.DataDir() / "settings.json").GetInt("LevelId"), 0);
    rt->RunFrame(); // the store writes at the end of the frame with the change
    EXPECT_EQ(Engine::SettingsStore(rt.DataDir() / "settings.json").GetInt("LevelId"), 2);
    rt->Store().SetInt("LevelId", 41);
    EXPECT_EQ(LevelInfo::LevelId(), 41); // never cached
    rt->Store().SetInt("LevelId", std::numeric_limits<int>::max());
    hub->NextLevel(); // no upper bound: wraps as 32-bit arithmetic does
    EXPECT_EQ(LevelInfo::LevelId(), std::numeric_limits<int>::min());
    EXPECT_TRUE(rt.log->Contains("Next level -2147483648"));
}

TEST_F(LevelHubTest, SecondHubWarnsOnlyWhileTheFirstExists) {
    auto& first = rt->CreateObject("HubA");
    first.AddComponent<LevelInfo>();
    auto& second = rt->CreateObject("HubB");
    second.AddComponent<LevelInfo>();
    ASSERT_EQ(rt.log->entries.size(), 1u);
    EXPECT_EQ(rt.log->entries[0].message,
              "Double LevelInfo instances, link to HubA will be replaced with HubB.");
    EXPECT_EQ(rt.log->entries[0].context, "HubB");
    rt->Destroy(first);
    rt->Destroy(second);
    rt->RunFrame();
    rt.log->entries.clear();
    rt->CreateObject("HubC").AddComponent<LevelInfo>();
    EXPECT_TRUE(rt.log->entries.empty());
}

TEST_F(LevelHubTest, PlayerRegistersOnCreation) {
    auto* p = rt->CreateObject("Hero").AddComponent<Shared::Player>();
    EXPECT_EQ(LevelInfo::Player.Get(), p);
}

// Through the bundled content: bootstrap, level scenes, restart and next level.
class LevelFlowTest : public ::testing::Test {
protected:
    TestSupport::TestRuntime rt{TestSupport::BundledContent()};
    LevelInfo* Hub() {
        for (const auto& o : rt->ActiveScene().Objects()) {
            if (auto* h = o->GetComponent<LevelInfo>()) {
                return h;
            }
        }
        return nullptr;
    }
};

TEST_F(LevelFlowTest, FreshInstallStartsAtTheFirstLevel) {
    ASSERT_TRUE(rt->LoadSceneNow(0));
    rt->RunFrames(2);
    EXPECT_EQ(rt->ActiveSceneIndex(), 1);
    EXPECT_EQ(Engine::Time::TargetFrameRate(), 60);
    EXPECT_TRUE(rt.log->Contains("Level start 1"));
    // The loader survived the load (with the analytics below it) and is still the only one.
    int loaders = 0;
    for (const auto& o : rt->PersistentScene().Objects()) {
        loaders += o->GetComponent<LevelLoader>() != nullptr ? 1 : 0;
    }
    EXPECT_EQ(loaders, 1);
    EXPECT_EQ(rt->PersistentScene().Roots().size(), 1u);
}

TEST_F(LevelFlowTest, NextLevelAndRestartLoadRealScenes) {
    ASSERT_TRUE(rt->LoadSceneNow(0));
    rt->RunFrames(2);
    EXPECT_EQ(rt->ActiveSceneName(), "Tutorial1");
    Engine::Ref<LevelInfo> firstHub(Hub());
    Hub()->NextLevel();
    rt->RunFrames(2);
    EXPECT_EQ(rt->ActiveSceneName(), "Tutorial2");
    EXPECT_FALSE(firstHub); // the old scene is gone
    EXPECT_TRUE(rt.log->Contains("Level start 2"));

    Hub()->Restart();
    rt->RunFrames(2);
    EXPECT_EQ(rt->ActiveSceneName(), "Tutorial2");
    const int restart = rt.log->IndexOf("Restart level");
    ASSERT_GE(restart, 0);
    EXPECT_GT(rt.log->IndexOf("Level start 2", restart), restart);

    // On through the build list: the two tutorials, then the levels in order.
    const int scenes = rt->BuildListSize() - 1;
    for (int id = 3; id <= scenes; ++id) {
        Hub()->NextLevel();
        rt->RunFrames(2);
        EXPECT_EQ(rt->ActiveSceneName(), "Level" + std::to_string(id - 2));
    }
    // Past the last level scene the loop starts again at the first level, never at a
    // tutorial, and goes on through the levels.
    for (int round = 0; round < 2; ++round) {
        for (const char* level : {"Level1", "Level2"}) {
            Hub()->NextLevel();
            rt->RunFrames(2);
            EXPECT_EQ(rt->ActiveSceneName(), level) << "round " << round;
        }
        for (int id = 3; id <= scenes - 2; ++id) {
            Hub()->NextLevel();
            rt->RunFrames(2);
        }
        EXPECT_EQ(rt->ActiveSceneName(), "Level" + std::to_string(scenes - 2));
    }
    EXPECT_TRUE(rt.log->Contains("Level start " + std::to_string(3 * scenes - 4)));
}

TEST_F(LevelFlowTest, LoaderOutsideTheBootstrapLoadsNothing) {
    ASSERT_TRUE(rt->LoadSceneNow(1));
    rt->CreateObject("Loader").AddComponent<LevelLoader>();
    Engine::Time::SetTargetFrameRate(30);
    rt->RunFrames(3);
    EXPECT_EQ(rt->ActiveSceneIndex(), 1);
    EXPECT_EQ(Engine::Time::TargetFrameRate(), 60);
}

} // namespace
