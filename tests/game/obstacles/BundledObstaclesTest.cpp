#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/SceneFiles.h"
#include "tests/support/Program.h"
#include "tests/support/TestRuntime.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Plays the program headless with `args` from level 1, saving the end state; returns the
// log.
std::string Play(const TestSupport::TempDir& dir, std::vector<std::string> args) {
    const auto log = dir.Path() / "log.txt";
    TestSupport::SaveLevelId(dir.Path() / "data", TestSupport::BundledLevelId("Level1"));
    args.insert(args.begin(),
                {"play", "--headless", "--data-dir", (dir.Path() / "data").string(), "--log-file",
                 log.string(), "--save-scene", (dir.Path() / "scene.json").string()});
    const TestSupport::ProgramResult result = TestSupport::RunRunner(args);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return TestSupport::ReadFile(log);
}

std::vector<std::string> Script(const std::string& name) {
    return {"--input", (TestSupport::BundledContent() / "input" / name).string()};
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The saved end state, loaded as a scene of the bundled project (world placements computed
// through the saved hierarchy).
struct Saved {
    explicit Saved(const TestSupport::TempDir& dir) {
        try {
            scene = Engine::SceneFiles::LoadText(rt->GetProject(),
                                                 TestSupport::ReadFile(dir.Path() / "scene.json"),
                                                 "scene.json", "Saved", 1);
        } catch (const Engine::ContentException& e) {
            ADD_FAILURE() << e.Error().Describe();
        }
    }
    Engine::SceneObject& Object(const std::string& path) {
        Engine::SceneObject* o = scene ? scene->Find(path) : nullptr;
        if (o == nullptr) {
            ADD_FAILURE() << "no " << path;
            throw std::runtime_error(path);
        }
        return *o;
    }
    glm::vec3 At(const std::string& path) { return Object(path).GetTransform().Position(); }

    TestSupport::TestRuntime rt{TestSupport::BundledContent()};
    std::unique_ptr<Engine::Scene> scene;
};

constexpr const char* kFigure = "Character/Shifter/Jumper/Rotor/Figure/";
constexpr const char* kParts[] = {"Torso", "Head", "ArmLeft", "ArmRight", "LegLeft", "LegRight"};

// Holding still from the start, the character runs into the block in the middle of level 1:
// the level fails, and the limp figure flies on over the block.
TEST(BundledObstacles, HoldingStillRunsIntoAnObstacleAndThrowsTheRagdoll) {
    TestSupport::TempDir dir;
    const std::string log = Play(dir, Script("obstacle-fail.json"));
    // Once per qualifying contact: the body's, then the parts' as they tumble over the block.
    const int failures = Count(log, "info\tLevel failed\n");
    EXPECT_GE(failures, 1) << log;
    EXPECT_EQ(Count(log, "game-analytics: progression fail level_" +
                             std::to_string(TestSupport::BundledLevelId("Level1"))),
              failures);
    EXPECT_EQ(log.find("Dead zone reached"), std::string::npos);

    Saved saved(dir);
    const glm::vec3 body = saved.At("Character/Shifter/Jumper/Rotor/Body");
    EXPECT_NEAR(body.z, 39.4f, 0.5f); // stopped at the block's face
    float lo = 1e9f, hi = -1e9f;
    for (const char* part : kParts) {
        const std::string path = std::string(kFigure) + part;
        EXPECT_FALSE(saved.Object(path).GetComponent<Engine::Rigidbody>()->IsKinematic()) << part;
        EXPECT_TRUE(saved.Object(path).GetComponent<Engine::Collider>()->Enabled()) << part;
        const glm::vec3 p = saved.At(path);
        EXPECT_GT(p.z, body.z + 2.0f) << part << " is not ahead of the character";
        lo = std::min(lo, p.z);
        hi = std::max(hi, p.z);
    }
    EXPECT_LT(hi - lo, 3.0f); // still one body: the joints held it together
    // The running box is off and hidden; the fail panel shows.
    EXPECT_FALSE(saved.Object("Character/Shifter/Jumper/Rotor/Body")
                     .GetComponent<Engine::BoxCollider>()
                     ->Enabled());
    for (const char* child : {"Shade", "Text", "RestartButton"}) {
        EXPECT_TRUE(saved.Object(std::string("Interface/FailPanel/") + child).ActiveSelf())
            << child;
    }
}

// A failure is raised once per qualifying contact, and the analytics report each, but the
// player hears one hit and one failure tune a failed run: once for a run that fails, again
// for the next run after a restart.
TEST(BundledObstacles, AFailedRunSoundsItsHitAndFailureOnce) {
    TestSupport::TempDir dir;
    dir.Write("twice.json", R"({"device": "touch", "units": "fractions", "events": [
      {"frame": 30, "do": "press", "at": [0.5, 0.4]},
      {"frame": 490, "do": "release"},
      {"frame": 500, "do": "restart"},
      {"frame": 530, "do": "press", "at": [0.5, 0.4]},
      {"frame": 1000, "do": "quit"}]})");
    struct Case {
        std::vector<std::string> script;
        int runs;
    };
    const Case cases[] = {{Script("obstacle-fail.json"), 1},
                          {{"--input", (dir.Path() / "twice.json").string()}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script[1]);
        TestSupport::TempDir run;
        const std::string log = Play(run, c.script);
        const int failures = Count(log, "info\tLevel failed\n");
        ASSERT_GT(failures, c.runs) << "the contacts raise more failures than there are runs";
        EXPECT_EQ(Count(log, "game-analytics: progression fail level_"), failures);
        EXPECT_EQ(Count(log, "debug\tSound: Hit\n"), c.runs) << log;
        EXPECT_EQ(Count(log, "debug\tSound: Fail\n"), c.runs);
    }
}

// Steered into the pack at the left of level 1, the character bursts it.
TEST(BundledObstacles, RunningIntoAGarbagePackSpreadsItsPieces) {
    TestSupport::TempDir dir;
    const std::string log = Play(dir, Script("burst-pack.json"));
    EXPECT_EQ(log.find("Level failed"), std::string::npos); // a pack is no obstacle
    Saved saved(dir);
    const float width = saved.Object("GarbagePack").GetComponent<Engine::BoxCollider>()->Size().x;
    EXPECT_FALSE(saved.Object("GarbagePack/Band").ActiveSelf());
    float lo = 1e9f, hi = -1e9f;
    for (Engine::Transform* piece : saved.Object("GarbagePack/Pieces").GetTransform().Children()) {
        EXPECT_EQ(piece->GetSceneObject().GetComponent<Engine::Rigidbody>()->Constraints(), 0u);
        lo = std::min(lo, piece->Position().x);
        hi = std::max(hi, piece->Position().x);
    }
    EXPECT_GT(hi - lo, 2 * width);
}

// The camera is framed for 9:16. Narrower screens move it back along its view, wider ones
// forward, by its distance from the character's root (10) times the arcsine of the shape
// difference times 1 (narrower) or 0.5 (wider).
TEST(BundledObstacles, TheCameraIsFramedForTheScreensShape) {
    auto cameraAt = [](const std::string& screen) {
        TestSupport::TempDir dir;
        Play(dir, {"--no-autopilot", "--frames", "10", "--screen", screen});
        Saved saved(dir);
        return std::make_pair(saved.At("Main Camera"),
                              saved.Object("Main Camera").GetTransform().Forward());
    };
    const auto [reference, forward] = cameraAt("1080x1920");
    const auto [narrow, f1] = cameraAt("1080x2520");
    const auto [wide, f2] = cameraAt("1536x2048");
    const float kNarrow = std::asin(1080.0f / 2520 * 16 / 9 - 1) * 1.0f;
    const float kWide = std::asin(1536.0f / 2048 * 16 / 9 - 1) * 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(narrow[axis] - reference[axis], forward[axis] * 10 * kNarrow, 1e-3f) << axis;
        EXPECT_NEAR(wide[axis] - reference[axis], forward[axis] * 10 * kWide, 1e-3f) << axis;
    }
    EXPECT_LT(glm::dot(narrow - reference, forward), -2.0f); // back
    EXPECT_GT(glm::dot(wide - reference, forward), 1.5f);    // forward
}

// Waiting for the first press, the player sees the character. The follower measures its
// offset on the first frame in the body's own scale, so the body must start at the scale it
// rests in: a larger one shrank the offset as the body took its pose, pulling the camera in
// above the character's head, out of the picture.
TEST(BundledObstacles, TheCameraShowsTheCharacterBeforeTheStart) {
    for (const char* frames : {"2", "30"}) {
        TestSupport::TempDir dir;
        // A finger waiting to press: with a pointer the body already takes its pose.
        dir.Write("late.json", R"({"events": [{"frame": 100, "do": "press", "at": [540, 700]}]})");
        Play(dir, {"--input", (dir.Path() / "late.json").string(), "--frames", frames});
        Saved saved(dir);
        const glm::vec3 camera = saved.At("Main Camera");
        const glm::vec3 forward = saved.Object("Main Camera").GetTransform().Forward();
        const glm::vec3 body = saved.At("Character/Shifter/Jumper/Rotor/Body");
        // The body's middle and its feet lie well inside the 60 degree view.
        for (const glm::vec3 point : {body, glm::vec3(body.x, 0, body.z)}) {
            const float degrees =
                glm::degrees(std::acos(glm::dot(glm::normalize(point - camera), forward)));
            EXPECT_LT(degrees, 24.0f) << "frame " << frames << " point y " << point.y;
        }
    }
}

} // namespace

namespace {

// The autopilot steers round the obstacles of both levels and finishes them.
TEST(BundledObstacles, TheAutopilotBeatsBothLevelsPastTheirObstacles) {
    TestSupport::TempDir dir;
    const std::string log = Play(dir, {"--frames", "2600"});
    EXPECT_GE(Count(log, "info\tFinish reached\n"), 2) << log;
    EXPECT_NE(log.find("info\tLevel start " +
                       std::to_string(TestSupport::BundledLevelId("Level2")) + "\n"),
              std::string::npos);
    EXPECT_EQ(log.find("Level failed"), std::string::npos);
    EXPECT_EQ(log.find("Dead zone reached"), std::string::npos);
}

} // namespace
