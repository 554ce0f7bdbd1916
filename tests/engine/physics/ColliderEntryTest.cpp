// When colliders enter the physics world: whatever a load or a frame makes is in it for the
// next step, however the broadphase takes the batch in, and a cast made while a level loads
// sees the colliders the load made before it.
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactReport.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "tests/engine/ui/SceneText.h"
#include "tests/support/TestRuntime.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Engine::PhysicsWorld;

// Counts the contacts and trigger entries its object begins.
struct Touches final : Engine::Component {
    void OnContactBegin(const Engine::ContactReport& r) override {
        ++begun;
        with.push_back(r.other != nullptr ? r.other->Name() : "");
    }
    void OnTriggerEnter(Engine::Collider& other) override {
        ++begun;
        with.push_back(other.GetSceneObject().Name());
    }
    int begun = 0;
    std::vector<std::string> with;
};
ENGINE_REGISTER_COMPONENT(Touches, "Tests.Entry.Touches")

// Casts straight down from its object when it is created, that is while its level loads.
struct Prober final : Engine::Component {
    void OnCreate() override {
        Engine::RaycastHit hit;
        if (PhysicsWorld::Get().SphereCast(GetTransform().Position(), 0.1f, {0, -1, 0}, hit, 20,
                                           Engine::LayerMask::Everything()) &&
            hit.collider != nullptr) {
            found = hit.collider->GetSceneObject().Name();
        }
    }
    std::string found;
};
ENGINE_REGISTER_COMPONENT(Prober, "Tests.Entry.Prober")

std::string Object(const std::string& name, glm::vec3 at, const std::string& components) {
    return fmt::format(R"({{"name": "{}", "transform": {{"position": [{}, {}, {}]}},)"
                       R"( "components": [{}]}})",
                       name, at.x, at.y, at.z, components);
}
constexpr const char* kBox = R"({"type": "BoxCollider"})";
constexpr const char* kMover = R"({"type": "Rigidbody", "_isKinematic": true},)"
                               R"( {"type": "BoxCollider"}, {"type": "Tests.Entry.Touches"})";

// A row of static walls, each far from the others.
void Walls(std::vector<std::string>& objects, const std::string& prefix, int n, float x) {
    for (int i = 0; i < n; ++i) {
        objects.push_back(
            Object(prefix + std::to_string(i), {x + 3.0f * static_cast<float>(i), 0, 0}, kBox));
    }
}

// A level: a ground, walls, a cast down onto the ground, more walls, then a kinematic box in
// the last wall and another in a trigger made before the cast. The batches on either side of
// the cast take each way into the broadphase's tree of static colliders: built in one pass
// (a batch at least a quarter of the tree) or inserted one by one.
TEST(ColliderEntry, ALoadsCollidersTouchInItsFirstStepAndACastDuringItSeesTheEarlierOnes) {
    struct Case {
        const char* name;
        int before, after;
        bool cast;
    };
    const Case cases[] = {
        {"no cast: one batch", 200, 50, false},
        {"a cast, then a batch as large as the tree", 20, 100, true},
        {"a cast, then a few into many", 200, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> objects;
        objects.push_back(
            R"({"name": "Ground", "transform": {"position": [0, -0.5, 0], "scale": [4, 1, 4]},)"
            R"( "components": [{"type": "BoxCollider"}]})");
        objects.push_back(
            Object("Zone", {0, 0.5f, -40}, R"({"type": "BoxCollider", "_isTrigger": true})"));
        Walls(objects, "early", c.before, 100);
        if (c.cast) {
            objects.push_back(Object("Probe", {0, 5, 0}, R"({"type": "Tests.Entry.Prober"})"));
        }
        Walls(objects, "late", c.after, -500);
        const float lastLate = -500 + 3.0f * static_cast<float>(c.after - 1);
        objects.push_back(Object("InWall", {lastLate + 0.3f, 0, 0}, kMover));
        objects.push_back(Object("InZone", {0.3f, 0.5f, -40}, kMover));
        std::string scene = R"({"objects": [)";
        for (std::size_t i = 0; i < objects.size(); ++i) {
            scene += (i ? ",\n" : "\n") + objects[i];
        }
        scene += "]}";

        TestSupport::SceneText level(scene, {1080, 1920}, std::nullopt);
        ASSERT_TRUE(level.loaded) << level->LastContentError()->Describe();
        if (c.cast) {
            EXPECT_EQ(level.Get<Prober>("Probe").found, "Ground");
        }
        auto& inWall = level.Get<Touches>("InWall");
        auto& inZone = level.Get<Touches>("InZone");
        EXPECT_EQ(inWall.begun + inZone.begun, 0);
        PhysicsWorld::Get().PhysicsStep(0.02f);
        EXPECT_EQ(inWall.with, std::vector<std::string>{"late" + std::to_string(c.after - 1)});
        EXPECT_EQ(inZone.with, std::vector<std::string>{"Zone"});
        EXPECT_EQ(PhysicsWorld::Get().GetStats().staticColliders,
                  static_cast<std::size_t>(2 + c.before + c.after));
    }
}

// Colliders made in play, one or many at once, into a world that already holds many static
// ones: each is in the world for the next step.
TEST(ColliderEntry, CollidersMadeInPlayTouchInTheNextStep) {
    struct Case {
        const char* name;
        int walls;    // static colliders made with the one that is touched
        bool newBody; // the kinematic box is the new one, the wall was there
    };
    const Case cases[] = {
        {"one static into many", 1, false},
        {"a batch larger than the tree", 600, false},
        {"a body among many statics", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TestRuntime rt;
        auto wall = [&](const std::string& name, glm::vec3 at) {
            Engine::SceneObject& o = rt->CreateObject(name);
            o.GetTransform().SetPosition(at);
            o.AddComponent<Engine::BoxCollider>();
        };
        auto mover = [&](glm::vec3 at) -> Touches& {
            Engine::SceneObject& o = rt->CreateObject("Mover");
            o.GetTransform().SetPosition(at);
            o.AddComponent<Engine::Rigidbody>()->SetKinematic(true);
            o.AddComponent<Engine::BoxCollider>();
            return *o.AddComponent<Touches>();
        };
        for (int i = 0; i < 400; ++i) {
            wall("old" + std::to_string(i), {100 + 3.0f * static_cast<float>(i), 0, 0});
        }
        Touches* touches = c.newBody ? nullptr : &mover({0.3f, 0, 0});
        rt->RunFrames(3);
        ASSERT_EQ(PhysicsWorld::Get().GetStats().staticColliders, 400u);

        if (c.newBody) {
            wall("target", {0, 0, 0});
            rt->RunFrames(3);
            touches = &mover({0.3f, 0, 0});
        } else {
            for (int i = 1; i < c.walls; ++i) {
                wall("new" + std::to_string(i), {-100 - 3.0f * static_cast<float>(i), 0, 0});
            }
            wall("target", {0, 0, 0});
        }
        EXPECT_EQ(touches->begun, 0);
        PhysicsWorld::Get().PhysicsStep(0.02f);
        EXPECT_EQ(touches->with, std::vector<std::string>{"target"});
        EXPECT_EQ(PhysicsWorld::Get().GetStats().staticColliders,
                  static_cast<std::size_t>(400 + c.walls));
    }
}

} // namespace
