#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/runtime/Runtime.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct Waiter : Engine::Component {
    std::vector<int> frames;
    Engine::Routine EveryFrame(int count) {
        for (int i = 0; i < count; ++i) {
            frames.push_back(Engine::Time::FrameCount());
            co_await Engine::WaitFrame{};
        }
    }
    std::vector<float> times;
    Engine::Routine After(float seconds) {
        times.push_back(Engine::Time::GameTime());
        co_await Engine::WaitSeconds{seconds};
        times.push_back(Engine::Time::GameTime());
    }
};

TEST(RoutineTest, WaitsAFrameAndSecondsOfGameTime) {
    TestSupport::TestRuntime rt;
    auto* w = rt->CreateObject("w").AddComponent<Waiter>();
    w->StartRoutine(w->EveryFrame(3));
    w->StartRoutine(w->After(0.25f));
    rt->RunFrames(30);
    EXPECT_EQ(w->frames, (std::vector<int>{0, 1, 2})); // starts at once, then once a frame
    ASSERT_EQ(w->times.size(), 2u);
    EXPECT_FLOAT_EQ(w->times[0], 0.0f);
    EXPECT_NEAR(w->times[1], 0.25f, 1.0f / 60.0f); // the first frame at or after 0.25 s
    EXPECT_GE(w->times[1] + 1e-6f, 0.25f);
    EXPECT_EQ(rt->RunningRoutineCount(), 0);
}

TEST(RoutineTest, StopsByHandleAndWithItsObject) {
    TestSupport::TestRuntime rt;
    auto& obj = rt->CreateObject("w");
    auto* w = obj.AddComponent<Waiter>();
    const auto handle = w->StartRoutine(w->After(1.0f));
    w->StopRoutine(handle);
    w->StartRoutine(w->EveryFrame(100));
    rt->RunFrames(61);
    EXPECT_EQ(w->times.size(), 1u); // stopped before its wait ended

    const size_t before = w->frames.size();
    obj.SetActive(false); // deactivation stops routines
    rt->RunFrames(3);
    EXPECT_EQ(w->frames.size(), before);

    obj.SetActive(true);
    w->StartRoutine(w->EveryFrame(100));
    rt->Destroy(obj);
    rt->RunFrames(3); // must not resume into a destroyed component
    EXPECT_EQ(rt->RunningRoutineCount(), 0);
}

// A destroy call may start a routine on a component that goes with it (here one whose destroy
// call came first, in a scene going with no routine running before): it is stopped and
// forgotten with that component, and never resumes into it.
struct StartsOnDestroy : Engine::Component {
    Waiter* other = nullptr;
    void OnDestroy() override { other->StartRoutine(other->EveryFrame(100)); }
};

TEST(RoutineTest, ARoutineStartedOnAGoingComponentGoesWithIt) {
    TestSupport::TestRuntime rt;
    auto* w = rt->CreateObject("w").AddComponent<Waiter>();
    rt->CreateObject("starter").AddComponent<StartsOnDestroy>()->other = w;
    ASSERT_EQ(rt->RunningRoutineCount(), 0);
    rt->CreateScene("Next");
    EXPECT_EQ(rt->RunningRoutineCount(), 0);
    rt->RunFrames(3);
    EXPECT_EQ(rt->RunningRoutineCount(), 0);
}

} // namespace
