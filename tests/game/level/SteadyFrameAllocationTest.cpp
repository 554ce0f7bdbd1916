// Counts the heap allocations of the whole test program (the replacement operator new lives
// in the header, included here alone).
#include "bench/AllocationCounter.h"

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/runtime/Runtime.h"
#include "engine/store/SettingsStore.h"
#include "game/Game/Money.h"
#include "tests/engine/ui/SceneText.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A bundled level played from the bootstrap with the finger held in the middle: once the
// first coins have been taken (the pools, lists and buffers have grown), every frame up to
// the level's end allocates nothing, coins taken and the balance saved included.
TEST(SteadyFrameAllocation, ABundledLevelRunsWithoutAllocating) {
    for (const char* scene : {"Tutorial1", "Level1"}) {
        SCOPED_TRACE(scene);
        TestSupport::TestRuntime rt(TestSupport::BundledContent());
        Engine::SimulatedInput& finger = TestSupport::UseFinger(*rt);
        rt->Store().SetInt("LevelId", TestSupport::BundledLevelId(scene));
        ASSERT_TRUE(rt->LoadSceneNow(0));
        rt->RunFrames(3);
        ASSERT_EQ(rt->ActiveSceneName(), scene);
        finger.Press(glm::vec2(rt->ScreenSize()) * glm::vec2(0.5f, 0.4f));
        rt->RunFrames(100); // past the first coins
        const int goldBefore = Game::Money::GetValue();
        ASSERT_GT(goldBefore, 0);

        // The game's own log takes Info and above; nothing of that comes while running.
        rt.log->minLevel = Engine::LogLevel::Info;
        std::vector<std::string> allocating;
        int frames = 0;
        for (; frames < 300; ++frames) {
            const std::size_t before = Bench::allocations;
            rt->RunFrame();
            const std::size_t made = Bench::allocations - before;
            // A failed or finished level ends the steady run; that frame is not counted.
            if (rt.log->Contains("Level failed") || rt.log->Contains("Finish reached")) {
                break;
            }
            if (made > 0) {
                allocating.push_back("frame " + std::to_string(frames) + ": " +
                                     std::to_string(made));
            }
        }
        EXPECT_GT(frames, 60);
        EXPECT_GT(Game::Money::GetValue(), goldBefore) << "no coin taken";
        EXPECT_TRUE(allocating.empty()) << ::testing::PrintToString(allocating);
    }
}

// Emitters that keep their pools full (a rate beyond what the pool holds, bursts at every
// frame) allocate nothing once warmed up: particles are born, fly and die in place.
TEST(SteadyFrameAllocation, ParticlesAliveAllocateNothing) {
    TestSupport::SceneText scene(R"({"objects": [
      {"name": "Stream", "components": [{"type": "ParticleSystem", "_maxParticles": 64,
        "_burst": 10, "_rate": 400, "_lifetime": 0.5, "_playOnStart": true,
        "_colors": [[1, 0, 0, 1], [0, 1, 0, 1]],
        "_colorOverLife": {"keys": [{"position": 0, "color": [1, 1, 1, 1]},
                                    {"position": 1, "color": [1, 1, 1, 0]}]}}]},
      {"name": "Sparks", "components": [{"type": "ParticleSystem", "_maxParticles": 200,
        "_burst": 6, "_lifetime": 0.8}]}]})");
    ASSERT_TRUE(scene.loaded);
    auto& sparks = scene.Get<Engine::ParticleSystem>("Sparks");
    auto& stream = scene.Get<Engine::ParticleSystem>("Stream");
    for (int frame = 0; frame < 60; ++frame) {
        sparks.BurstAt({0, 0, static_cast<float>(frame)});
        scene->RunFrame();
    }
    std::vector<std::string> allocating;
    for (int frame = 0; frame < 240; ++frame) {
        const std::size_t before = Bench::allocations;
        sparks.BurstAt({0, 0, static_cast<float>(frame)});
        scene->RunFrame();
        const std::size_t made = Bench::allocations - before;
        ASSERT_FALSE(stream.Particles().empty());
        ASSERT_FALSE(sparks.Particles().empty());
        if (made > 0) {
            allocating.push_back("frame " + std::to_string(frame) + ": " + std::to_string(made));
        }
    }
    EXPECT_TRUE(stream.Playing());
    EXPECT_EQ(stream.Particles().size(), 64u); // the rate keeps the pool full
    EXPECT_TRUE(allocating.empty()) << ::testing::PrintToString(allocating);
}

// Bullet's broadphase moves a proxy between its trees when it starts or stops moving, which
// frees and allocates tree nodes. A static collider that moves for the first time since it was
// loaded, one that moves again after a rest, and a body that wakes after sleeping allocate
// nothing, and meet what they reach.
TEST(SteadyFrameAllocation, CollidersMovedAfterALongRestAllocateNothing) {
    TestSupport::TestRuntime rt;
    auto staticBox = [&](const char* name, glm::vec3 at, glm::vec3 size) -> Engine::Transform& {
        Engine::SceneObject& o = rt->CreateObject(name);
        o.GetTransform().SetPosition(at);
        o.AddComponent<Engine::BoxCollider>()->SetSize(size);
        return o.GetTransform();
    };
    auto body = [&](const char* name, glm::vec3 at, bool kinematic) -> Engine::SceneObject& {
        Engine::SceneObject& o = rt->CreateObject(name);
        o.GetTransform().SetPosition(at);
        o.AddComponent<Engine::Rigidbody>()->SetKinematic(kinematic);
        o.AddComponent<Engine::BoxCollider>();
        return o;
    };
    staticBox("ground", {0, -0.5f, 0}, {8, 1, 8});
    Engine::SceneObject& crate = body("crate", {0, 1, 0}, false);
    Engine::Transform& mover = body("mover", {20, 0, 0}, true).GetTransform();
    Engine::Transform& warm = staticBox("warm", {20, 0, 5}, {1, 1, 1});
    Engine::Transform& door = staticBox("door", {20, 0, -5}, {1, 1, 1});
    Engine::PhysicsWorld& world = Engine::PhysicsWorld::Get();
    auto step = [&](int n) {
        for (int i = 0; i < n; ++i) {
            world.PhysicsStep(0.02f);
        }
    };
    // The lists grow once: a contact of the mover begins and ends, a collider moves.
    step(2);
    mover.SetPosition({20, 0, 4.2f});
    step(2);
    mover.SetPosition({20, 0, 0});
    warm.SetPosition({20, 0, 6});
    step(400); // the crate lands and sleeps; the door has rested since it was made
    ASSERT_NEAR(crate.GetTransform().Position().y, 0.5f, 0.03f);
    const std::size_t pairsAtRest = world.GetStats().touchingPairs;

    const std::size_t before = Bench::allocations;
    door.SetPosition({20, 0, -0.8f}); // onto the mover
    step(1);
    const std::size_t touching = world.GetStats().touchingPairs;
    step(50);
    door.SetPosition({20, 0, -5});
    warm.SetPosition({20, 0, 0.8f}); // moved again after a rest, onto the mover
    step(3);
    const std::size_t touchingWarm = world.GetStats().touchingPairs;
    crate.GetComponent<Engine::Rigidbody>()->AddForce({0, 0, 3}, Engine::ForceMode::VelocityChange);
    step(20);
    const std::size_t made = Bench::allocations - before;

    EXPECT_EQ(touching, pairsAtRest + 1);
    EXPECT_EQ(touchingWarm, pairsAtRest + 1);
    EXPECT_GT(crate.GetTransform().Position().z, 0.5f); // woke and slid
    EXPECT_EQ(made, 0u);
}

} // namespace
