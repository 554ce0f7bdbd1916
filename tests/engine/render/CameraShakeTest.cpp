/*
 * Loads small scenes with a CameraShake, starts a shake and reads its effect from the camera's
 * ViewOffset(). Shake() and ShakeBy() raise a strength, which decays as frames run. The offset
 * reaches the view matrix but not the object's transform or the screen coordinates. ShakeOffsets()
 * records a whole shake, so that runs with equal and different seeds can be compared.
 */
#include "engine/render/CameraShake.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "tests/engine/ui/SceneText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Engine::Camera;
using Engine::CameraShake;

// The camera is pitched by 25 degrees, so its own up axis differs from the world's and an offset
// applied along the wrong one would show. The amplitude of 0.5 is the limit the first test checks
// on x and on y.
std::string ShakeScene(int seed) {
    return R"({"objects": [{"name": "Cam", "tag": "MainCamera",
        "transform": {"position": [1, 6, -8], "rotation": [25, 0, 0]},
        "components": [{"type": "Camera"},
          {"type": "CameraShake", "_amplitude": 0.5, "_frequency": 10, "_decay": 4, "_seed": )" +
           std::to_string(seed) + "}]}]}";
}

// The offsets of a full shake, frame by frame, until it is over (at most 3 s).
std::vector<glm::vec3> ShakeOffsets(int seed) {
    TestSupport::SceneText scene(ShakeScene(seed));
    EXPECT_TRUE(scene.loaded);
    scene->RunFrame();
    scene.Get<CameraShake>("Cam").Shake();
    std::vector<glm::vec3> offsets;
    // The limit of 180 frames ends the loop even if the strength never reaches 0.
    for (int frame = 0; frame < 180 && scene.Get<CameraShake>("Cam").Strength() > 0; ++frame) {
        scene->RunFrame();
        offsets.push_back(scene.Get<Camera>("Cam").ViewOffset());
    }
    return offsets;
}

TEST(CameraShake, MovesThePictureNotTheObjectAndDiesAway) {
    TestSupport::SceneText scene(ShakeScene(1));
    ASSERT_TRUE(scene.loaded);
    scene->RunFrame();
    Camera& camera = scene.Get<Camera>("Cam");
    CameraShake& shake = scene.Get<CameraShake>("Cam");
    const Engine::Transform& t = scene.Find("Cam").GetTransform();
    const glm::vec3 place = t.Position();
    const glm::quat turn = t.Rotation();
    const glm::vec3 ahead = place + t.Forward() * 10.0f;
    const glm::vec3 seen = camera.WorldToScreenPoint(ahead);
    EXPECT_EQ(camera.ViewMatrix(), camera.WorldToCameraMatrix()); // no shake, no offset

    shake.Shake();
    float largest = 0;
    for (int frame = 0; frame < 30; ++frame) {
        scene->RunFrame();
        const glm::vec3 offset = camera.ViewOffset();
        largest = std::max(largest, glm::length(offset));
        // The limit holds for each axis by itself, so the offset's length may reach 0.5 × √2,
        // about 0.71.
        EXPECT_LE(std::abs(offset.x), 0.5f + 1e-6f);
        EXPECT_LE(std::abs(offset.y), 0.5f + 1e-6f);
        EXPECT_EQ(offset.z, 0.0f);
        // The object and what the game measures on the screen stay put.
        EXPECT_EQ(t.Position(), place);
        EXPECT_EQ(t.Rotation(), turn);
        EXPECT_EQ(camera.WorldToScreenPoint(ahead), seen);
    }
    // Without this, a shake that never moved the camera would pass the loop above.
    EXPECT_GT(largest, 0.1f);
    // The picture is drawn from the shaken point: the camera's right by the offset.
    const glm::vec3 offset = camera.ViewOffset();
    // The last column of the inverse view matrix is the eye's position in the world.
    const glm::vec3 eye = glm::vec3(glm::inverse(camera.ViewMatrix())[3]);
    EXPECT_NEAR(glm::length(eye - (place + t.Right() * offset.x + t.Up() * offset.y)), 0, 1e-4f);

    // With the 30 frames above this makes 150, or 2.5 s at 60 frames a second, and e^-10 is about
    // 0.00005.
    scene->RunFrames(120); // e^(-4 x 2.5) of the strength is under the end of a shake
    EXPECT_EQ(shake.Strength(), 0.0f);
    EXPECT_EQ(camera.ViewOffset(), glm::vec3(0.0f));
    EXPECT_EQ(camera.ViewMatrix(), camera.WorldToCameraMatrix());
}

TEST(CameraShake, ASeedShakesTheSameWayEveryRun) {
    const std::vector<glm::vec3> first = ShakeOffsets(7);
    // Makes sure that the comparisons below are not between empty or very short lists.
    EXPECT_GT(first.size(), 60u);
    EXPECT_EQ(ShakeOffsets(7), first);
    EXPECT_NE(ShakeOffsets(8), first);
}

TEST(CameraShake, ShakesAddUpToFullStrengthAndADisabledShakeStops) {
    TestSupport::SceneText scene(ShakeScene(1));
    ASSERT_TRUE(scene.loaded);
    scene->RunFrame();
    CameraShake& shake = scene.Get<CameraShake>("Cam");
    shake.ShakeBy(0.25f);
    EXPECT_FLOAT_EQ(shake.Strength(), 0.25f);
    shake.ShakeBy(0.5f);
    EXPECT_FLOAT_EQ(shake.Strength(), 0.75f);
    // 0.75 + 2 would be 2.75, but the strength is capped at 1.
    shake.ShakeBy(2.0f);
    EXPECT_FLOAT_EQ(shake.Strength(), 1.0f);
    // Any sum with NaN is NaN, so such an amount must not reach the strength.
    shake.ShakeBy(std::nanf(""));
    EXPECT_FLOAT_EQ(shake.Strength(), 1.0f);
    scene->RunFrames(3);
    EXPECT_NE(scene.Get<Camera>("Cam").ViewOffset(), glm::vec3(0.0f));
    shake.SetEnabled(false);
    // No frame runs after the shake is disabled, so SetEnabled(false) itself has to clear the
    // offset and the strength.
    EXPECT_EQ(scene.Get<Camera>("Cam").ViewOffset(), glm::vec3(0.0f));
    EXPECT_EQ(shake.Strength(), 0.0f);
}

TEST(CameraShake, WithoutACameraOnItsObjectItSaysSo) {
    TestSupport::SceneText scene(R"({"objects": [{"name": "Lonely",
        "components": [{"type": "CameraShake"}]}]})");
    ASSERT_TRUE(scene.loaded);
    scene->RunFrame();
    scene.Get<CameraShake>("Lonely").Shake();
    scene->RunFrames(3);
    EXPECT_TRUE(scene.Log().Contains("CameraShake has no camera on its object to shake"));
}

} // namespace
