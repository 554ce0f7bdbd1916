#include "engine/core/Smoothing.h"

#include <gtest/gtest.h>

namespace {

using Engine::SmoothTowards;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kTol = 1e-5f;

// Worked by hand for T = 0.2, Δ = 1/60: ω = 10, x = 1/6,
// k = 1 / (1 + 1/6 + 0.48/36 + 0.235/216) = 0.8466770.
constexpr float kK = 0.8466770f;

TEST(Smoothing, OneStepFromRestTowardsANearTarget) {
    // e = (-1, 0); u = ω e Δ = -1/6; v = -ω u k = (10/6) k; r = 1 + (e + u) k.
    glm::vec2 v{0.0f};
    const glm::vec2 r = SmoothTowards(glm::vec2(0, 0), glm::vec2(1, 0), v, 0.2f, 10.0f, kFrame);
    EXPECT_NEAR(r.x, 1.0f - (7.0f / 6.0f) * kK, kTol);
    EXPECT_NEAR(r.x, 0.0122102f, kTol);
    EXPECT_NEAR(r.y, 0.0f, kTol);
    EXPECT_NEAR(v.x, (10.0f / 6.0f) * kK, kTol);
    EXPECT_NEAR(v.x, 1.4111283f, kTol);
    EXPECT_NEAR(v.y, 0.0f, kTol);
}

TEST(Smoothing, SpeedLimitShortensTheTargetTheSpringSees) {
    // S T = 2: a target 4 away is seen 2 away, so the step is exactly twice the step
    // towards a target 1 away.
    glm::vec2 v{0.0f};
    const glm::vec2 r = SmoothTowards(glm::vec2(0, 0), glm::vec2(4, 0), v, 0.2f, 10.0f, kFrame);
    EXPECT_NEAR(r.x, 2.0f * 0.0122102f, kTol);
    EXPECT_NEAR(v.x, 2.0f * 1.4111283f, kTol);

    // On the diagonal (3, 4) (length 5) the limit keeps the direction: e = -(1.2, 1.6).
    glm::vec2 w{0.0f};
    const glm::vec2 d = SmoothTowards(glm::vec2(0, 0), glm::vec2(3, 4), w, 0.2f, 10.0f, kFrame);
    EXPECT_NEAR(d.x, 1.2f - 1.2f * (7.0f / 6.0f) * kK, kTol);
    EXPECT_NEAR(d.y, 1.6f - 1.6f * (7.0f / 6.0f) * kK, kTol);
    EXPECT_NEAR(w.x, 1.2f * (10.0f / 6.0f) * kK, kTol);
    EXPECT_NEAR(w.y, 1.6f * (10.0f / 6.0f) * kK, kTol);
}

TEST(Smoothing, AStepThatWouldPassTheTargetEndsOnItAndStops) {
    // v = 100: u = 1.5, r = 1 + 0.5 k = 1.42 lies beyond the target, so r = t, v = 0.
    glm::vec2 v{100.0f, 0.0f};
    const glm::vec2 r = SmoothTowards(glm::vec2(0, 0), glm::vec2(1, 0), v, 0.2f, 10.0f, kFrame);
    EXPECT_EQ(r, glm::vec2(1, 0));
    EXPECT_EQ(v, glm::vec2(0, 0));
}

TEST(Smoothing, NoCutWhenStartingOnTheTarget) {
    // (t - c) is zero, so the dot product is 0 and the velocity carries the value on.
    glm::vec2 v{1.0f, 0.0f};
    const glm::vec2 r =
        SmoothTowards(glm::vec2(0.5f, 0.5f), glm::vec2(0.5f, 0.5f), v, 0.2f, 10.0f, kFrame);
    // u = Δ; r = 0.5 + Δ k; v = (1 - 10 Δ) k.
    EXPECT_NEAR(r.x, 0.5f + kFrame * kK, kTol);
    EXPECT_NEAR(r.y, 0.5f, kTol);
    EXPECT_NEAR(v.x, (1.0f - 10.0f * kFrame) * kK, kTol);
}

TEST(Smoothing, ZeroStepChangesNothing) {
    glm::vec2 v{2.0f, 3.0f};
    const glm::vec2 c{0.3f, -0.2f};
    const glm::vec2 r = SmoothTowards(c, glm::vec2(1, 1), v, 0.2f, 10.0f, 0.0f);
    EXPECT_EQ(r, c);
    EXPECT_EQ(v, glm::vec2(2, 3));
}

TEST(Smoothing, SmoothTimeOfZeroOrLessActsAsATenThousandthOfASecond) {
    // T = 0.0001: ω = 20000, x = 1000/3, k = 1.1418952e-7; with no speed limit the value
    // lands within 4e-5 of the target in one frame.
    for (float smoothTime : {0.0f, -1.0f, 0.0001f}) {
        SCOPED_TRACE(smoothTime);
        glm::vec2 v{0.0f};
        const glm::vec2 r = SmoothTowards(glm::vec2(0, 0), glm::vec2(1, 0), v, smoothTime,
                                          Engine::kUnlimitedSpeed, kFrame);
        EXPECT_NEAR(r.x, 0.99996182f, 1e-6f);
        EXPECT_NEAR(v.x, 0.76126344f, 1e-4f);
    }
    // With the speed limit of 10 the spring sees the target only S T = 0.001 away.
    glm::vec2 v{0.0f};
    const glm::vec2 r = SmoothTowards(glm::vec2(0, 0), glm::vec2(1, 0), v, 0.0f, 10.0f, kFrame);
    EXPECT_NEAR(r.x, 0.00099996f, 1e-7f);
}

TEST(Smoothing, WorksOnThreeDimensionalVectors) {
    // T = 0.1, Δ = 1/60: ω = 20, x = 1/3, k = 1 / (4/3 + 0.48/9 + 0.235/27) = 0.7166556.
    const float k = 0.7166556f;
    glm::vec3 v{0.0f};
    const glm::vec3 r = SmoothTowards(glm::vec3(0), glm::vec3(0, 0.1f, 0), v, 0.1f,
                                      Engine::kUnlimitedSpeed, kFrame);
    EXPECT_NEAR(r.x, 0.0f, kTol);
    EXPECT_NEAR(r.y, 0.1f - (0.1f + 0.1f / 3.0f) * k, kTol);
    EXPECT_NEAR(r.z, 0.0f, kTol);
    EXPECT_NEAR(v.y, (2.0f / 3.0f) * k, kTol);
}

TEST(Smoothing, SettlesWithoutSwingingThroughAndNeverBeatsTheSpeedLimit) {
    // Relaxation from a drag: the value comes to the target and stays there.
    glm::vec2 value{1.5f, -0.7f};
    glm::vec2 v{3.0f, 1.0f};
    const glm::vec2 target{0.0f};
    for (int i = 0; i < 240; ++i) {
        value = SmoothTowards(value, target, v, 0.2f, 10.0f, kFrame);
        // Never on the far side of the target as seen from the start of the motion.
        EXPECT_GE(value.x, -1e-6f) << "step " << i;
    }
    EXPECT_NEAR(value.x, 0.0f, 1e-4f);
    EXPECT_NEAR(value.y, 0.0f, 1e-4f);

    // Chasing a target far away: the speed approaches 10 units a second from below.
    glm::vec2 chase{0.0f};
    glm::vec2 w{0.0f};
    float fastest = 0.0f;
    for (int i = 0; i < 60; ++i) {
        const glm::vec2 next = SmoothTowards(chase, glm::vec2(100, 0), w, 0.2f, 10.0f, kFrame);
        fastest = std::max(fastest, glm::length(next - chase) / kFrame);
        chase = next;
    }
    EXPECT_LE(fastest, 10.0f);
    EXPECT_GT(fastest, 9.5f);
}

} // namespace
