/*
 * Checks how a ragdoll switches between held and active, and how a garbage pack uses one to burst.
 * Scenes are built from inline JSON under a project without gravity, so a velocity after one 0.02
 * s physics step is just the push that was applied. The first test compares colliders, body flags
 * and a listed component against a table for each hold type, from both start states. The later
 * ones work out expected speeds from a push that falls off linearly with distance, first through
 * the ragdoll directly and then through contacts reported to the pack.
 */
#include "game/Orvel.Director/Ragdoll.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/Obstacles/GarbagePack.h"
#include "game/Obstacles/Obstacle.h"
#include "tests/game/obstacles/ObstacleProject.h"
#include "tests/game/running/SceneFixture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using Engine::Rigidbody;
using Engine::SphereCollider;
using Orvel::Director::Ragdoll;

// A ragdoll of two bodies, A (collider on) and B (collider off in the file), with a listed
// component, of the given type and start state.
std::string RagdollScene(const std::string& type, bool startActive) {
    // The type always lands between quotes, so it reaches the scene as a string; a caller that
    // needs a number there has to edit the returned text.
    return R"({"objects": [
  {"name": "Doll", "components": [
    {"type": "Orvel.Director.Ragdoll", "_colliders": ["Doll/A", "Doll/B"],
     "_rigidbody": ["Doll/A", "Doll/B"], "_deactivateList": ["Doll@Obstacles.Obstacle"],
     "_deactivateType": ")" +
           type + R"(", "_startActive": )" + (startActive ? "true" : "false") + R"(},
    {"type": "Obstacles.Obstacle"}],
   "children": [
    {"name": "A", "components": [{"type": "Rigidbody"}, {"type": "SphereCollider"}]},
    {"name": "B", "transform": {"position": [3, 0, 0]},
     "components": [{"type": "Rigidbody"}, {"type": "SphereCollider", "enabled": false}]}]}
]})";
}

// Members are filled by position in Read and in the case table, so their order must match both.
struct State {
    bool colliderA, colliderB; // enabled
    bool kinematic;            // both bodies
    std::uint32_t constraints; // both bodies
    bool listed;               // the listed component enabled
};

// Folds the two bodies into one value each: kinematic is true only if both are, and constraints
// are 0 only if neither body has a bit set.
State Read(RunningTests::SceneFixture& s) {
    return {s.Get<SphereCollider>("Doll/A").Enabled(), s.Get<SphereCollider>("Doll/B").Enabled(),
            s.Get<Rigidbody>("Doll/A").IsKinematic() && s.Get<Rigidbody>("Doll/B").IsKinematic(),
            s.Get<Rigidbody>("Doll/A").Constraints() | s.Get<Rigidbody>("Doll/B").Constraints(),
            s.Get<Obstacles::Obstacle>("Doll").Enabled()};
}

// Uses EXPECT rather than ASSERT so that one bad case reports each wrong field, with the label
// telling which type, start state and step it came from.
void ExpectState(const State& got, const State& want, const std::string& what) {
    EXPECT_EQ(got.colliderA, want.colliderA) << what;
    EXPECT_EQ(got.colliderB, want.colliderB) << what;
    EXPECT_EQ(got.kinematic, want.kinematic) << what;
    EXPECT_EQ(got.constraints, want.constraints) << what;
    EXPECT_EQ(got.listed, want.listed) << what;
}

TEST(RagdollTest, EachTypeHoldsAndLetsGoItsOwnWay) {
    struct Case {
        const char* type;
        State inactive, active;
    };
    // The listed component runs opposite to the doll in each row: enabled while held, disabled
    // once active. Only Disable touches the colliders, and activating it turns on B's too,
    // although the scene file has it off.
    const Case cases[] = {
        {"Disable", {false, false, true, 0, true}, {true, true, false, 0, false}},
        // Colliders stay as the scene set them: A on, B off.
        {"FreezeRigidbody",
         {true, false, false, Engine::FreezeAll, true},
         {true, false, false, 0, false}},
        {"DeactivateListOnly", {true, false, false, 0, true}, {true, false, false, 0, false}},
        // An unknown number holds nothing, as DeactivateListOnly.
        {"7", {true, false, false, 0, true}, {true, false, false, 0, false}},
    };
    for (const Case& c : cases) {
        // Both start states are needed: the first read, before any SetActive call, shows that the
        // start flag alone applies the full state, and the switch then covers the opposite
        // direction.
        for (bool startActive : {false, true}) {
            std::string type = c.type;
            std::string scene = RagdollScene(type, startActive);
            if (type == "7") {
                // Overwriting the quotes with spaces keeps the text's length and leaves valid
                // JSON, as blanks may surround a number.
                const auto at = scene.find("\"7\"");
                ASSERT_NE(at, std::string::npos);
                scene[at] = ' '; // the quotes go: the number 7
                scene[at + 2] = ' ';
            }
            RunningTests::SceneFixture s(scene, {1080, 1920}, ObstacleTests::kProject);
            ASSERT_TRUE(s.loaded) << s.Runtime().LastContentError()->Describe();
            const std::string what = type + (startActive ? " created active" : " created held");
            ExpectState(Read(s), startActive ? c.active : c.inactive, what);
            auto& doll = s.Get<Ragdoll>("Doll");
            doll.SetActive(!startActive);
            // The doll is now in the opposite of its start state, hence the swapped choice:
            // created active, it must match the inactive column here.
            ExpectState(Read(s), startActive ? c.inactive : c.active, what + ", switched");
            doll.SetActive(!startActive); // the whole state again, whatever the current one
            ExpectState(Read(s), startActive ? c.inactive : c.active, what + ", twice");
        }
    }
}

TEST(RagdollTest, AddForcePushesEveryListedBodyAndAnEmptyListNothing) {
    RunningTests::SceneFixture s(R"({"objects": [
  {"name": "Empty", "components": [{"type": "Orvel.Director.Ragdoll", "_startActive": true}]},
  {"name": "Doll", "components": [
    {"type": "Orvel.Director.Ragdoll", "_rigidbody": ["Doll/A", "Doll/B"], "_startActive": true}],
   "children": [
    {"name": "A", "components": [{"type": "Rigidbody"}, {"type": "SphereCollider"}]},
    {"name": "B", "transform": {"position": [0, 0, 6]},
     "components": [{"type": "Rigidbody"}, {"type": "SphereCollider"}]}]}
]})",
                                 {1080, 1920}, ObstacleTests::kProject);
    ASSERT_TRUE(s.loaded);
    // An empty body list must be accepted without error; the Doll call after it gives the speeds
    // checked below.
    s.Get<Ragdoll>("Empty").AddForce(500, {0, 0, 0}, 5);
    s.Get<Ragdoll>("Doll").AddForce(500, {0, -1, 0}, 5);
    // The push shows up as velocity only through a step, which is where the 0.02 in the sum comes
    // from.
    Engine::PhysicsWorld::Get().PhysicsStep(0.02f);
    // A is 1 from the centre: 500 (1 - 1/5) 0.02 / 1 = 8 straight up; B is out of reach.
    EXPECT_NEAR(s.Get<Rigidbody>("Doll/A").Velocity().y, 8.0f, 1e-3f);
    // B is sqrt(1 + 36), about 6.08, from the centre, beyond the radius of 5. With no gravity
    // either, its velocity can be compared exactly.
    EXPECT_EQ(s.Get<Rigidbody>("Doll/B").Velocity(), glm::vec3(0.0f));
}

// A pack of three frozen pieces in a row along x, 1 apart, with an intact cover.
constexpr const char* kPackScene = R"({"objects": [
  {"name": "Pack", "components": [
    {"type": "BoxCollider", "_size": [4, 1, 1], "_center": [0, 0, -3]},
    {"type": "Obstacles.GarbagePack", "_ragdoll": "Pack/Pieces", "_deactivateList": ["Pack/Cover"],
     "_burstPower": 100, "_burstRadius": 4}],
   "children": [
    {"name": "Cover"},
    {"name": "Pieces", "components": [
      {"type": "Orvel.Director.Ragdoll", "_deactivateType": "FreezeRigidbody",
       "_rigidbody": ["Pack/Pieces/P0", "Pack/Pieces/P1", "Pack/Pieces/P2"]}],
     "children": [
      {"name": "P0", "transform": {"position": [-1, 0, 0]},
       "components": [{"type": "Rigidbody"}, {"type": "SphereCollider", "_radius": 0.2}]},
      {"name": "P1", "components": [{"type": "Rigidbody"}, {"type": "SphereCollider", "_radius": 0.2}]},
      {"name": "P2", "transform": {"position": [1, 0, 0]},
       "components": [{"type": "Rigidbody"}, {"type": "SphereCollider", "_radius": 0.2}]}]}]}
]})";

// Each test gets a fresh fixture, so the pieces start frozen again and no burst carries over.
struct GarbagePackTest : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(s.loaded) << s.Runtime().LastContentError()->Describe(); }
    // Calls the handler directly instead of colliding a body with the pack, so the contact points
    // are exact, then steps once to turn the push into velocity. The normal is the same for each
    // point; the expected speeds depend on positions alone.
    void Contact(std::initializer_list<glm::vec3> points) {
        Engine::ContactReport report;
        for (glm::vec3 p : points) {
            report.points.push_back({p, {0, 0, 1}, 0});
        }
        s.Get<Obstacles::GarbagePack>("Pack").OnContactBegin(report);
        Engine::PhysicsWorld::Get().PhysicsStep(0.02f);
    }
    glm::vec3 V(const std::string& piece) {
        return s.Get<Rigidbody>("Pack/Pieces/" + piece).Velocity();
    }
    RunningTests::SceneFixture s{kPackScene, {1080, 1920}, ObstacleTests::kProject};
};

TEST_F(GarbagePackTest, BurstsFromASinglePoint) {
    EXPECT_EQ(s.Get<Rigidbody>("Pack/Pieces/P1").Constraints(), Engine::FreezeAll);
    // A mass of 1 would leave at 50 up from this impulse if it were free, so a zero velocity after
    // the step shows that the freeze holds.
    s.Get<Rigidbody>("Pack/Pieces/P0").AddForce({0, 50, 0}, Engine::ForceMode::Impulse);
    Engine::PhysicsWorld::Get().PhysicsStep(0.02f);
    EXPECT_EQ(V("P0"), glm::vec3(0.0f)); // frozen until the burst
    Contact({{-2, 0, 0}});
    EXPECT_FALSE(s.Object("Pack/Cover").ActiveSelf());
    // The contact has let the ragdoll go: the same piece that read FreezeAll above now has no
    // constraint, without which the speeds below could not arise.
    EXPECT_EQ(s.Get<Rigidbody>("Pack/Pieces/P1").Constraints(), 0u);
    // 100 (1 - d/4) 0.02 / 1 along +x: d = 1, 2, 3.
    EXPECT_NEAR(V("P0").x, 1.5f, 1e-4f);
    EXPECT_NEAR(V("P1").x, 1.0f, 1e-4f);
    EXPECT_NEAR(V("P2").x, 0.5f, 1e-4f);
}

TEST_F(GarbagePackTest, BurstsFromTheMeanOfSeveralPointsAndAgainOnEveryContact) {
    Contact({{-1, 0, -1}, {-1, 0, 1}, {-1, 0, 3}}); // mean (-1, 0, 1): right above P0
    // P0 is 1 from the mean, straight along -z: 100 (1 - 1/4) 0.02 = 1.5. A burst from the first
    // point alone would push it towards +z instead.
    EXPECT_NEAR(V("P0").z, -1.5f, 1e-4f);
    EXPECT_NEAR(V("P0").x, 0.0f, 1e-5f);
    const glm::vec3 p2 = V("P2"); // (2, 0, -1) from the centre: sqrt(5) away
    // Speed divided by distance, so that multiplying by an offset gives that component: 2 (1 -
    // 0.559) / 2.236 is about 0.394, making P2's velocity about (0.789, 0, -0.394).
    const float k = 2.0f * (1.0f - std::sqrt(5.0f) / 4.0f) / std::sqrt(5.0f);
    EXPECT_NEAR(p2.x, 2 * k, 1e-4f);
    EXPECT_NEAR(p2.z, -k, 1e-4f);
    // P1 already moves from the first burst, so only the difference shows the second one. It has
    // also drifted by about 0.02 during the step, which is why the tolerance below is wider.
    const glm::vec3 before = V("P1");
    Contact({{-2, 0, 0}}); // bursts again: P1 is about 2 from there, +1 along x
    EXPECT_NEAR(V("P1").x - before.x, 1.0f, 0.05f);
    // No points: there is no centre to push from, and nothing is pushed.
    const glm::vec3 still = V("P1");
    Contact({});
    // Exact equality works because a step without gravity or a push leaves the velocity as it was.
    EXPECT_EQ(V("P1"), still);
}

} // namespace
