#include "engine/host/FramePacer.h"

#include <gtest/gtest.h>

namespace {

TEST(FramePacerTest, FramesStartOnAScheduleOneBudgetApart) {
    Engine::FramePacer pacer;
    // Frames of 5 ms at 50 per second: each waits for the rest of its 20 ms.
    double now = 10.0;
    for (int i = 0; i < 5; ++i) {
        now += 0.005;
        const double wait = pacer.WaitAfterFrame(now, 50);
        EXPECT_NEAR(wait, i == 0 ? 0.020 : 0.015, 1e-9) << i;
        now += wait;
    }
    // A sleep that overshot by 3 ms is made up by the next wait, so the mean rate holds.
    now += 0.003 + 0.005;
    EXPECT_NEAR(pacer.WaitAfterFrame(now, 50), 0.012, 1e-9);
}

TEST(FramePacerTest, ALateFrameStartsOverInsteadOfCatchingUpAndTheTargetCanChange) {
    Engine::FramePacer pacer;
    double now = 0;
    now += pacer.WaitAfterFrame(now, 60); // due at 1/60
    now += 0.5;                           // a stall far beyond one frame
    EXPECT_EQ(pacer.WaitAfterFrame(now, 60), 0.0);
    // The schedule starts over from the late frame: a full budget, not a burst of zeros.
    now += 0.002;
    EXPECT_NEAR(pacer.WaitAfterFrame(now, 60), 1.0 / 60 - 0.002, 1e-9);
    now += 1.0 / 60 - 0.002 + 0.002;
    EXPECT_NEAR(pacer.WaitAfterFrame(now, 10), 0.1 - 0.002, 1e-9);
    now += 0.1 - 0.002 + 0.001;
    EXPECT_NEAR(pacer.WaitAfterFrame(now, 0), 1.0 / 60 - 0.001, 1e-9); // 0: the default 60
}

} // namespace
