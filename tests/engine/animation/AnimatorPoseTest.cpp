#include "engine/animation/Animator.h"
#include "engine/core/Transform.h"
#include "tests/engine/ui/SceneText.h"

#include <gtest/gtest.h>

namespace {

using Engine::Animator;

// A figure with one arm hanging from a shoulder at (0.5, 1, 0), the arm's centre half a
// unit below it. Blend poses: at rest, arm out sideways (Vertical -1, with the figure
// squat), arm raised (Vertical 1, stretched). A running state swings the arm about x.
const char* const kFigure = R"({"objects": [
  {"name": "Figure", "children": [
    {"name": "Arm", "transform": {"position": [0.5, 0.5, 0]}}]},
  {"name": "Controller", "components": [{"type": "Animator",
    "_floats": [{"name": "Vertical"}, {"name": "Horizontal"}],
    "_bools": [{"name": "Started"}, {"name": "Jump"}],
    "_avatar": "Figure",
    "_joints": [{"path": ""}, {"path": "Arm", "pivot": [0.5, 1, 0]}],
    "_fadeTime": 0,
    "_states": [
      {"name": "Jump", "when": ["Jump"], "clip": {"length": 1, "joints": [
        {"path": "Arm", "rotation": [{"time": 0, "value": [0, 0, 180]}]}]}},
      {"name": "Run", "when": ["Started", "!Jump"], "clip": {"length": 1, "loop": true, "joints": [
        {"path": "Arm", "rotation": [{"time": 0, "value": [0, 0, 0]},
                                     {"time": 0.5, "value": [60, 0, 0]},
                                     {"time": 1, "value": [0, 0, 0]}]}]}},
      {"name": "Idle"}
    ],
    "_poses": [
      {"at": [0, 0]},
      {"at": [0, -1], "clip": {"length": 1, "joints": [
        {"path": "", "scale": [{"time": 0, "value": [2, 0.5, 1]}]},
        {"path": "Arm", "rotation": [{"time": 0, "value": [0, 0, 90]}]}]}},
      {"at": [0, 1], "clip": {"length": 1, "joints": [
        {"path": "", "scale": [{"time": 0, "value": [0.5, 2, 1]}]},
        {"path": "Arm", "rotation": [{"time": 0, "value": [0, 0, 150]}]}]}}
    ]}]}
]})";

float ArmAngleZ(const Engine::Transform& arm) {
    return glm::degrees(glm::roll(arm.LocalRotation()));
}

// The pose blend table: shape parameters to the arm's turn about the shoulder, its centre,
// and the figure's scale.
TEST(AnimatorPose, BlendTableFromParametersToJointRotations) {
    TestSupport::SceneText s(kFigure);
    ASSERT_TRUE(s.loaded) << testing::PrintToString(s.Log().Messages());
    auto& animator = s.Get<Animator>("Controller");
    const Engine::Transform& arm = s.Find("Figure/Arm").GetTransform();
    const Engine::Transform& figure = s.Find("Figure").GetTransform();
    struct Row {
        float vertical;
        float armZ;          // degrees
        glm::vec3 armCentre; // in the figure
        float figureHeight;  // scale y
    };
    // Turning about z moves the hanging arm's centre round the shoulder: 90 degrees puts
    // it beside the shoulder (arm out), 150 above it (arm raised).
    const Row rows[] = {
        {0.0f, 0.0f, {0.5f, 0.5f, 0}, 1.0f},
        {-1.0f, 90.0f, {1.0f, 1.0f, 0}, 0.5f},
        {-0.5f, 45.0f, {0.5f + 0.3536f, 1.0f - 0.3536f, 0}, 0.75f},
        {1.0f, 150.0f, {0.75f, 1.4330f, 0}, 2.0f},
        {0.5f, 75.0f, {0.98296f, 0.87059f, 0}, 1.5f},
        {-3.0f, 90.0f, {1.0f, 1.0f, 0}, 0.5f}, // beyond the outer pose it holds
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "Vertical " << row.vertical);
        animator.SetFloat("Vertical", row.vertical);
        s->RunFrames(1);
        EXPECT_EQ(animator.CurrentState(), "Idle");
        EXPECT_NEAR(std::abs(ArmAngleZ(arm)), row.armZ, 0.05f);
        EXPECT_NEAR(arm.LocalPosition().x, row.armCentre.x, 1e-3f);
        EXPECT_NEAR(arm.LocalPosition().y, row.armCentre.y, 1e-3f);
        EXPECT_NEAR(figure.LocalScale().y, row.figureHeight, 1e-4f);
    }
}

// The bools pick the state, the first that holds wins; the state's clip plays in game
// time under the blend, and with the blend at rest it alone turns the arm.
TEST(AnimatorPose, BoolsPickTheStateAndItsClipPlays) {
    TestSupport::SceneText s(kFigure);
    ASSERT_TRUE(s.loaded) << testing::PrintToString(s.Log().Messages());
    auto& animator = s.Get<Animator>("Controller");
    const Engine::Transform& arm = s.Find("Figure/Arm").GetTransform();
    s->RunFrames(1);
    EXPECT_EQ(animator.CurrentState(), "Idle");
    animator.SetBool("Started", true);
    s->RunFrames(1);
    EXPECT_EQ(animator.CurrentState(), "Run");
    // A quarter of the swing's way out: 30 degrees about x after a quarter second.
    s->RunFrames(14);
    const float swing = glm::degrees(glm::pitch(arm.LocalRotation()));
    EXPECT_NEAR(swing, 30.0f, 2.5f);
    animator.SetBool("Jump", true);
    s->RunFrames(1);
    EXPECT_EQ(animator.CurrentState(), "Jump");
    EXPECT_NEAR(std::abs(ArmAngleZ(arm)), 180.0f, 0.05f);
    // Jump and the blend compose: the blend's turn comes after the state's.
    animator.SetBool("Jump", false);
    animator.SetBool("Started", false);
    animator.SetFloat("Vertical", -1);
    s->RunFrames(1);
    EXPECT_EQ(animator.CurrentState(), "Idle");
    EXPECT_NEAR(std::abs(ArmAngleZ(arm)), 90.0f, 0.05f);
}

// Gradient bands: a pose has all the weight at its own point, the weights always sum to 1,
// and between two poses they share linearly.
TEST(AnimatorPose, BlendWeightsByGradientBands) {
    std::vector<Animator::BlendPose> points(4);
    points[0].at = {0, 0};
    points[1].at = {1, 0};
    points[2].at = {0, 1};
    points[3].at = {-1, 0};
    std::vector<float> w(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        Animator::BlendWeights(points, points[i].at, w);
        for (size_t k = 0; k < w.size(); ++k) {
            EXPECT_NEAR(w[k], k == i ? 1.0f : 0.0f, 1e-6f) << i << " " << k;
        }
    }
    Animator::BlendWeights(points, {0.25f, 0}, w);
    EXPECT_NEAR(w[0], 0.75f, 1e-6f);
    EXPECT_NEAR(w[1], 0.25f, 1e-6f);
    for (glm::vec2 at : {glm::vec2(0.3f, 0.6f), glm::vec2(-2, 5), glm::vec2(0.5f, -0.5f)}) {
        Animator::BlendWeights(points, at, w);
        EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-5f);
        for (float x : w) {
            EXPECT_GE(x, 0.0f);
        }
    }
}

} // namespace
