#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraShake.h"
#include "game/Shared/LevelInfo.h"
#include "tests/game/obstacles/ObstacleProject.h"
#include "tests/game/running/SceneFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The follower's scene of its own tests, with a shake on the camera or without one.
std::string FollowScene(bool shake) {
    return std::string(R"({"objects": [
  {"name": "Hub", "components": [{"type": "Shared.LevelInfo"}]},
  {"name": "Hero", "components": [{"type": "Shared.Player"}]},
  {"name": "Cam", "tag": "MainCamera", "transform": {"position": [0, 6, -8], "rotation": [25, 0, 0]},
   "components": [{"type": "Camera"}, {"type": "Director.CameraFollower",
     "_positionSmooth": -4, "_shiftingSmooth": -2, "_rotationSpeed": 5})") +
           (shake ? R"(, {"type": "CameraShake", "_amplitude": 1})" : "") + "]}]}";
}

struct Placement {
    glm::vec3 position;
    glm::quat rotation;
    bool operator==(const Placement&) const = default;
};

// The camera's placement every frame of a run that swerves and shakes (when it can).
std::vector<Placement> Follow(bool shake) {
    RunningTests::SceneFixture scene(FollowScene(shake), {1080, 1920}, ObstacleTests::kProject);
    EXPECT_TRUE(scene.loaded);
    scene.Runtime().RunFrame();
    Shared::LevelInfo::LevelStart();
    std::vector<Placement> placements;
    bool shook = false;
    for (int frame = 0; frame < 120; ++frame) {
        if (shake && frame % 40 == 10) {
            scene.Get<Engine::CameraShake>("Cam").Shake();
        }
        const float f = static_cast<float>(frame);
        scene.Object("Hero").GetTransform().SetPosition({std::sin(f * 0.1f) * 2, 0, f * 0.2f});
        scene.Runtime().RunFrame();
        const Engine::Transform& cam = scene.Object("Cam").GetTransform();
        placements.push_back({cam.Position(), cam.Rotation()});
        shook = shook || scene.Get<Engine::Camera>("Cam").ViewOffset() != glm::vec3(0.0f);
    }
    EXPECT_EQ(shook, shake);
    return placements;
}

// The follower eases from where the camera stands; the shake moves only the picture, so the
// follower computes exactly what it computes without one.
TEST(ShakeOverFollower, TheFollowerComputesBitForBitWhatItDoesWithoutAShake) {
    const std::vector<Placement> plain = Follow(false);
    const std::vector<Placement> shaken = Follow(true);
    ASSERT_EQ(shaken.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        ASSERT_EQ(shaken[i], plain[i]) << "frame " << i;
    }
    EXPECT_NE(plain.front(), plain.back()); // it did follow
}

} // namespace
