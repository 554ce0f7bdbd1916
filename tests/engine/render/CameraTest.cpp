/*
 * Checks how a Camera maps world points to viewport coordinates (0 to 1) and to screen pixels, and
 * which camera Main() returns. The fixture puts one tagged camera with a 90° field of view into a
 * 1000 x 500 runtime, so the expected numbers can be worked out by hand. In both mappings z is the
 * distance along the view direction, in world units.
 */
#include "engine/render/Camera.h"
#include "engine/scene/TypeRegistry.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>

namespace {

using Engine::Camera;

void ExpectNear(glm::vec3 got, glm::vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

class CameraTest : public ::testing::Test {
protected:
    CameraTest() {
        rt->CreateScene("S");
        Engine::SceneObject& o = rt->CreateObject("Main Camera");
        o.SetTag("MainCamera");
        camera = o.AddComponent<Camera>();
        camera->SetFieldOfView(90); // tan(45°) = 1 keeps the numbers round
    }
    // 1000 x 500: aspect 2.
    TestSupport::TestRuntime rt{{}, {}, {1000, 500}};
    Camera* camera = nullptr;
};

TEST_F(CameraTest, ProjectsAlongPlusZWithYUp) {
    EXPECT_FLOAT_EQ(camera->Aspect(), 2);
    struct Case {
        glm::vec3 world, viewport, screen;
    };
    // The last case, (4, -2, 4): at depth 4 the view reaches 8 to each side and 4 up and down, so
    // x is 0.5 + 4 / 16 = 0.75 and y is 0.5 - 2 / 8 = 0.25, or 750 and 125 pixels.
    const Case cases[] = {
        {{0, 0, 10}, {0.5f, 0.5f, 10}, {500, 250, 10}},
        // x spans depth × tan(half fov) × aspect = 20 each side at depth 10, y spans 10.
        {{10, 5, 10}, {0.75f, 0.75f, 10}, {750, 375, 10}},
        {{-20, -10, 10}, {0, 0, 10}, {0, 0, 10}},
        {{20, 10, 10}, {1, 1, 10}, {1000, 500, 10}},
        {{4, -2, 4}, {0.75f, 0.25f, 4}, {750, 125, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.world.x << "," << c.world.y << "," << c.world.z);
        ExpectNear(camera->WorldToViewportPoint(c.world), c.viewport);
        ExpectNear(camera->WorldToScreenPoint(c.world), c.screen);
    }
}

TEST_F(CameraTest, FollowsTheCamerasPlaceAndTurn) {
    // Turned a quarter to the right: it looks along +x, and its right is -z.
    camera->GetTransform().SetPositionAndRotation(
        {1, 2, 3}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    ExpectNear(camera->WorldToViewportPoint({11, 2, 3}), {0.5f, 0.5f, 10});
    // z = -2 is 5 to the camera's right, where the half width at depth 10 is 20: 0.5 + 5 / 40 =
    // 0.625. The next point is 5 up with a half height of 10: 0.5 + 5 / 20 = 0.75.
    ExpectNear(camera->WorldToViewportPoint({11, 2, -2}), {0.625f, 0.5f, 10});
    ExpectNear(camera->WorldToViewportPoint({11, 7, 3}), {0.5f, 0.75f, 10});
    // Behind the camera the depth is negative.
    EXPECT_LT(camera->WorldToScreenPoint({-9, 2, 3}).z, 0);

    // Pitched down 45° from (0, 10, -10): the origin is straight ahead, √200 away.
    camera->GetTransform().SetPositionAndRotation(
        {0, 10, -10}, glm::angleAxis(glm::radians(45.0f), glm::vec3(1, 0, 0)));
    ExpectNear(camera->WorldToScreenPoint({0, 0, 0}), {500, 250, std::sqrt(200.0f)});
}

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCamera) {
    EXPECT_EQ(Camera::Main(), camera);
    Engine::SceneObject& other = rt->CreateObject("Other");
    // This camera stays enabled throughout, so Main() would return it below if it ignored the tag.
    auto* untagged = other.AddComponent<Camera>();
    Engine::SceneObject& second = rt->CreateObject("Second");
    second.SetTag("MainCamera");
    auto* backup = second.AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), camera);
    camera->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), backup);
    // An inactive object takes its camera out of the choice even though the component itself is
    // still enabled.
    second.SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    (void)untagged;
    camera->SetEnabled(true);
    EXPECT_EQ(Camera::Main(), camera);
    rt->Destroy(camera->GetSceneObject());
    rt->RunFrame();
    EXPECT_EQ(Camera::Main(), nullptr);
}

} // namespace
