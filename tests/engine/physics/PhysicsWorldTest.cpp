#include "engine/physics/PhysicsWorld.h"
#include "engine/core/Transform.h"
#include "engine/physics/BulletMemory.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactEndListener.h"
#include "engine/physics/ContactReport.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/DebugDraw.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/ContentError.h"
#include "engine/scene/Project.h"
#include "tests/support/TestRuntime.h"

#include <cstdlib>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using Engine::BoxCollider;
using Engine::ContactReport;
using Engine::LayerMask;
using Engine::PhysicsWorld;
using Engine::Rigidbody;
using Engine::SceneObject;
using Engine::SphereCollider;

struct Heard {
    std::string kind; // "begin", "end", "trigger"
    std::string receiver;
    std::string other;
    ContactReport report;
};
std::vector<Heard> heard;

// Writes down every contact call its object receives.
struct Recorder : Engine::Component, Engine::ContactEndListener {
    void OnContactBegin(const ContactReport& r) override {
        heard.push_back({"begin", GetSceneObject().Name(), r.other ? r.other->Name() : "", r});
    }
    void OnContactEnd(const ContactReport& r) override {
        heard.push_back({"end", GetSceneObject().Name(), r.other ? r.other->Name() : "", r});
    }
    void OnTriggerEnter(Engine::Collider& other) override {
        heard.push_back({"trigger", GetSceneObject().Name(), other.GetSceneObject().Name(), {}});
    }
};

int Count(const std::string& kind, const std::string& receiver) {
    int n = 0;
    for (const Heard& h : heard) {
        n += h.kind == kind && h.receiver == receiver ? 1 : 0;
    }
    return n;
}

class PhysicsWorldTest : public ::testing::Test {
protected:
    void SetUp() override { heard.clear(); }

    PhysicsWorld& World() { return PhysicsWorld::Get(); }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            World().PhysicsStep(0.02f);
        }
    }
    SceneObject& StaticBox(const std::string& name, glm::vec3 pos, glm::vec3 size = glm::vec3(1),
                           bool trigger = false) {
        SceneObject& o = rt->CreateObject(name);
        o.GetTransform().SetPosition(pos);
        auto* box = o.AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetTrigger(trigger);
        o.AddComponent<Recorder>();
        return o;
    }
    SceneObject& KinematicBox(const std::string& name, glm::vec3 pos) {
        SceneObject& o = rt->CreateObject(name);
        o.GetTransform().SetPosition(pos);
        o.AddComponent<Rigidbody>()->SetKinematic(true);
        o.AddComponent<BoxCollider>();
        o.AddComponent<Recorder>();
        return o;
    }
    // Kinematic boxes resting in static ones, far off.
    void TouchingElsewhere(int pairs) {
        for (int i = 0; i < pairs; ++i) {
            StaticBox("post", {100.0f + 3.0f * static_cast<float>(i), 0, 0});
            KinematicBox("crowd", {100.3f + 3.0f * static_cast<float>(i), 0, 0});
        }
    }

    TestSupport::TestRuntime rt;
};

TEST_F(PhysicsWorldTest, KinematicBoxMovedIntoStaticBoxBeginsOneContactOnEachSide) {
    StaticBox("wall", {0, 0, 0});
    SceneObject& mover = KinematicBox("mover", {3, 0, 0});
    Step();
    EXPECT_TRUE(heard.empty());

    mover.GetTransform().SetPosition({0.9f, 0, 0}); // overlaps the wall by 0.1
    Step();
    ASSERT_EQ(Count("begin", "mover"), 1);
    ASSERT_EQ(Count("begin", "wall"), 1);
    for (const Heard& h : heard) {
        SCOPED_TRACE(h.receiver);
        ASSERT_FALSE(h.report.points.empty());
        EXPECT_EQ(h.other, h.receiver == "mover" ? "wall" : "mover");
        // The mover sits on the +x side of the wall: its normals point +x, the wall's -x.
        const float side = h.receiver == "mover" ? 1.0f : -1.0f;
        for (const auto& p : h.report.points) {
            EXPECT_NEAR(p.normal.x, side, 1e-4f);
            EXPECT_NEAR(glm::length(p.normal), 1.0f, 1e-4f);
            EXPECT_NEAR(p.separation, -0.1f, 1e-3f);
            // The point lies on the receiver's own surface, inside the other party: moved
            // back out by the overlap it is on the other party's face.
            const float face = h.receiver == "mover" ? 0.5f : 0.4f;
            EXPECT_NEAR(p.point.x - side * p.separation, face, 1e-3f);
        }
    }

    // Staying in contact reports nothing more.
    heard.clear();
    Step(5);
    EXPECT_TRUE(heard.empty());

    // Leaving ends the contact for both; coming back begins a new one.
    mover.GetTransform().SetPosition({3, 0, 0});
    Step();
    EXPECT_EQ(Count("end", "mover"), 1);
    EXPECT_EQ(Count("end", "wall"), 1);
    mover.GetTransform().SetPosition({0.95f, 0, 0});
    Step();
    EXPECT_EQ(Count("begin", "mover"), 1);
}

// Bullet's allocations, counted from before a test's world is made until after it is gone.
std::size_t bulletAllocations = 0;
struct CountBulletAllocations {
    CountBulletAllocations() {
        Engine::BulletMemory::Watch([](std::size_t) { ++bulletAllocations; });
    }
    ~CountBulletAllocations() { Engine::BulletMemory::Watch(nullptr); }
};

class PhysicsWorldCountedTest : private CountBulletAllocations, public PhysicsWorldTest {};

// As many pairs as the world has room for begin, end and begin again without Bullet
// allocating: its pools of pair algorithms and manifolds are sized to them.
TEST_F(PhysicsWorldCountedTest, AsManyPairsAsThereIsRoomForAllocateNothingInBullet) {
    const int n = PhysicsWorld::kContactRoom;
    std::vector<SceneObject*> movers;
    for (int i = 0; i < n; ++i) {
        const float x = 3.0f * static_cast<float>(i);
        StaticBox("post", {x, 0, 0});
        movers.push_back(&KinematicBox("crowd", {x, 0, 5}));
    }
    Step(3);                          // into the world, apart
    ASSERT_GT(bulletAllocations, 0u); // counted: the bodies' proxies
    const auto moveAll = [&](float z) {
        for (SceneObject* m : movers) {
            glm::vec3 p = m->GetTransform().Position();
            m->GetTransform().SetPosition({p.x, 0, z});
        }
    };
    const std::size_t before = bulletAllocations;
    moveAll(0.3f);
    Step(2);
    ASSERT_EQ(World().GetStats().touchingPairs, static_cast<std::size_t>(n));
    moveAll(5);
    Step(2);
    EXPECT_EQ(World().GetStats().touchingPairs, 0u);
    moveAll(0.3f);
    Step(2);
    EXPECT_EQ(World().GetStats().touchingPairs, static_cast<std::size_t>(n));
    EXPECT_EQ(bulletAllocations - before, 0u);
}

TEST_F(PhysicsWorldTest, ContactsNeedARigidBodyOnOneSide) {
    StaticBox("a", {0, 0, 0});
    StaticBox("b", {0.5f, 0, 0});
    StaticBox("zone", {0, 0, 0}, glm::vec3(3), true);
    Step(3);
    EXPECT_TRUE(heard.empty());
}

TEST_F(PhysicsWorldTest, TriggerEnterComesOncePerEntry) {
    StaticBox("zone", {0, 0, 0}, {2, 2, 2}, true);
    SceneObject& mover = KinematicBox("mover", {0, 0, -5});
    for (float z = -5; z <= 5; z += 0.25f) {
        mover.GetTransform().SetPosition({0, 0, z});
        Step();
    }
    EXPECT_EQ(Count("trigger", "zone"), 1);
    EXPECT_EQ(Count("trigger", "mover"), 1);
    EXPECT_EQ(Count("begin", "zone") + Count("begin", "mover"), 0); // a trigger is no contact
    for (float z = 5; z >= -5; z -= 0.25f) {
        mover.GetTransform().SetPosition({0, 0, z});
        Step();
    }
    EXPECT_EQ(Count("trigger", "zone"), 2);
}

TEST_F(PhysicsWorldTest, CallsGoOutInTheOrderTheCollidersWereCreated) {
    SceneObject& mover = KinematicBox("mover", {0, 0, -10});
    StaticBox("c1", {0, 0, 0}, glm::vec3(1), true);
    StaticBox("c2", {0.2f, 0, 0}, glm::vec3(1), true);
    StaticBox("c3", {-0.2f, 0, 0}, glm::vec3(1), true);
    Step();
    mover.GetTransform().SetPosition({0, 0, 0});
    Step();
    std::vector<std::string> order;
    for (const Heard& h : heard) {
        order.push_back(h.receiver + ">" + h.other);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"mover>c1", "c1>mover", "mover>c2", "c2>mover",
                                               "mover>c3", "c3>mover"}));
}

TEST_F(PhysicsWorldTest, LayerMatrixDecidesWhichPairsMeet) {
    World().SetLayersCollide(8, 9, false);
    SceneObject& wall = StaticBox("wall", {0, 0, 0});
    wall.SetLayer(8);
    SceneObject& mover = KinematicBox("mover", {0.9f, 0, 0});
    mover.SetLayer(9);
    Step(2);
    EXPECT_TRUE(heard.empty());
    // Other layers still meet.
    mover.SetLayer(10);
    mover.GetTransform().SetPosition({3, 0, 0});
    Step();
    mover.GetTransform().SetPosition({0.9f, 0, 0});
    Step();
    EXPECT_EQ(Count("begin", "mover"), 1);
    // A layer change while touching is honoured at the next step: the contact ends.
    mover.SetLayer(9);
    Step();
    EXPECT_EQ(Count("end", "mover"), 1);
}

TEST_F(PhysicsWorldTest, ContactEndsWhenAColliderLeavesThePhysics) {
    SceneObject& wall = StaticBox("wall", {0, 0, 0});
    KinematicBox("mover", {0.9f, 0, 0});
    Step();
    ASSERT_EQ(Count("begin", "mover"), 1);
    wall.GetComponent<BoxCollider>()->SetEnabled(false);
    Step();
    EXPECT_EQ(Count("end", "mover"), 1);
    wall.GetComponent<BoxCollider>()->SetEnabled(true);
    Step();
    EXPECT_EQ(Count("begin", "mover"), 2);
    rt->Destroy(wall);
    rt->RunFrame(); // destruction happens at the end of the frame
    heard.clear();
    Step();
    ASSERT_EQ(Count("end", "mover"), 1);
    EXPECT_EQ(heard[0].report.other, nullptr);
}

// Casts from a destroy call of the scene that goes: by then every collider of that scene has
// left, and only the survivors' are there to hit.
struct CastOnDestroy : Engine::Component {
    void OnDestroy() override {
        Engine::RaycastHit hit;
        hitSomething = PhysicsWorld::Get().SphereCast(from, 0.1f, {0, -1, 0}, hit, 20,
                                                      LayerMask::Everything());
        hitCollider = hit.collider;
    }
    glm::vec3 from{0.0f};
    static inline bool hitSomething = false;
    static inline Engine::Collider* hitCollider = nullptr;
};

// A scene's unload takes its static colliders out of the broadphase together (the whole tree
// at once when nothing else is in it). Objects that survive the load keep their colliders and
// contacts, a contact with what went ends at the next step as when one collider is destroyed,
// and the survivors meet what the next scene brings.
TEST_F(PhysicsWorldTest, AnUnloadLeavesTheSurvivorsPhysicsWhole) {
    for (const bool survivingStatic : {false, true}) {
        SCOPED_TRACE(survivingStatic ? "a static collider survives too" : "only a body survives");
        rt->CreateScene("First");
        heard.clear();
        SceneObject& runner = KinematicBox("runner", {0.9f, 0, 0});
        rt->MarkSurvivesLoads(runner);
        SceneObject* post = nullptr;
        if (survivingStatic) {
            post = &StaticBox("post", {20, 0, 0});
            rt->MarkSurvivesLoads(*post);
        }
        StaticBox("wall", {0, 0, 0});
        StaticBox("coin", {1, 0, 0}, glm::vec3(0.5f), true);
        for (int i = 0; i < 40; ++i) {
            StaticBox("filler", {-10.0f - 2.0f * static_cast<float>(i), 0, 0});
        }
        auto* caster = rt->CreateObject("caster").AddComponent<CastOnDestroy>();
        caster->from = {0, 5, 0}; // above the wall, which goes with the scene
        Step(2);
        ASSERT_EQ(Count("begin", "runner"), 1);
        ASSERT_EQ(Count("trigger", "runner"), 1);

        rt->CreateScene("Next");
        EXPECT_FALSE(CastOnDestroy::hitSomething);
        EXPECT_EQ(World().GetStats().staticColliders, survivingStatic ? 1u : 0u);
        heard.clear();
        Step();
        ASSERT_EQ(Count("end", "runner"), 1); // the wall's contact; trigger exits are not told
        EXPECT_EQ(heard[0].report.other, nullptr);

        StaticBox("gate", {0, 0, 10}, glm::vec3(1), true);
        Step();
        runner.GetTransform().SetPosition({0, 0, 10});
        Step();
        EXPECT_EQ(Count("trigger", "runner"), 1);
        EXPECT_EQ(Count("trigger", "gate"), 1);
        Engine::RaycastHit hit;
        EXPECT_FALSE(
            World().SphereCast({0, 5, 0}, 0.1f, {0, -1, 0}, hit, 20, LayerMask::Everything()));
        if (post != nullptr) {
            runner.GetTransform().SetPosition({20.9f, 0, 0});
            Step();
            EXPECT_EQ(Count("begin", "post"), 1);
            ASSERT_TRUE(
                World().SphereCast({20, 5, 0}, 0.1f, {0, -1, 0}, hit, 20, LayerMask::Everything()));
            EXPECT_EQ(hit.collider, post->GetComponent<BoxCollider>());
            rt->Destroy(*post);
        }
        rt->Destroy(runner);
        rt->RunFrame();
    }
}

TEST_F(PhysicsWorldTest, ChildColliderReportsTheBodyObjectAsTheParty) {
    StaticBox("wall", {0, 0, 0});
    SceneObject& body = rt->CreateObject("body");
    body.GetTransform().SetPosition({3, 0, 0});
    body.AddComponent<Rigidbody>()->SetKinematic(true);
    body.AddComponent<Recorder>();
    SceneObject& arm = rt->CreateObject("arm", &body.GetTransform());
    auto* armBox = arm.AddComponent<BoxCollider>();
    arm.AddComponent<Recorder>();
    EXPECT_EQ(armBox->AttachedRigidbody(), body.GetComponent<Rigidbody>());
    Step();
    body.GetTransform().SetPosition({0.9f, 0, 0});
    Step();
    EXPECT_EQ(Count("begin", "arm"), 1);
    EXPECT_EQ(Count("begin", "body"), 1); // the body's object hears its colliders' contacts
    for (const Heard& h : heard) {
        if (h.receiver == "wall") {
            EXPECT_EQ(h.other, "body");
        }
    }
}

TEST_F(PhysicsWorldTest, SimulatedBodyFallsOntoTheGroundAndWritesItsPlaceBack) {
    StaticBox("ground", {0, -0.5f, 0}, {20, 1, 20});
    SceneObject& crate = rt->CreateObject("crate");
    crate.GetTransform().SetPosition({0, 3, 0});
    crate.AddComponent<Rigidbody>();
    crate.AddComponent<BoxCollider>();
    crate.AddComponent<Recorder>();
    SceneObject& frozen = rt->CreateObject("frozen");
    frozen.GetTransform().SetPosition({5, 3, 0});
    frozen.AddComponent<Rigidbody>()->SetConstraints(Engine::FreezePositionY);
    frozen.AddComponent<BoxCollider>();
    Step(150);
    EXPECT_NEAR(crate.GetTransform().Position().y, 0.5f, 0.03f);
    EXPECT_NEAR(frozen.GetTransform().Position().y, 3.0f, 1e-5f);
    EXPECT_EQ(Count("begin", "crate"), 1);
}

TEST_F(PhysicsWorldTest, ExplosionForceIsAContinuousPushThatFadesWithDistance) {
    World().SetGravity({0, 0, 0});
    auto makeBody = [&](const std::string& name, glm::vec3 pos) {
        SceneObject& o = rt->CreateObject(name);
        o.GetTransform().SetPosition(pos);
        auto* rb = o.AddComponent<Rigidbody>();
        rb->SetMass(2);
        o.AddComponent<SphereCollider>();
        return rb;
    };
    Rigidbody* near = makeBody("near", {1, 0, 0});
    Rigidbody* far = makeBody("far", {0, 0, 6});
    Step();
    near->AddExplosionForce(100, {0, 0, 0}, 4);
    far->AddExplosionForce(100, {0, 0, 0}, 4);
    Step();
    // 100 * (1 - 1/4) over one 0.02 s step on 2 kg: 0.75 along +x.
    EXPECT_NEAR(near->Velocity().x, 0.75f, 1e-4f);
    EXPECT_NEAR(near->Velocity().y, 0.0f, 1e-5f);
    EXPECT_EQ(far->Velocity(), glm::vec3(0.0f));
    // The push reaches only bodies inside the radius: a radius of 0 reaches none, not all.
    const glm::vec3 nearBefore = near->Velocity();
    near->AddExplosionForce(100, {0, 0, 0}, 0);
    near->AddExplosionForce(100, {0, 0, 0}, -3);
    far->AddExplosionForce(100, {0, 0, 5.5f}, 0);
    far->AddExplosionForce(100, {0, 0, 0}, 6); // exactly at the radius
    Step();
    EXPECT_EQ(near->Velocity(), nearBefore);
    EXPECT_EQ(far->Velocity(), glm::vec3(0.0f));
    // A body exactly at the centre has no way away from it: straight up, at full strength.
    const glm::vec3 farAt = far->WorldCenterOfMass();
    far->AddExplosionForce(100, farAt, 4);
    Step();
    EXPECT_NEAR(far->Velocity().y, 1.0f, 1e-4f);
    EXPECT_NEAR(glm::length(far->Velocity()), 1.0f, 1e-4f);
    // Kinematic bodies ignore forces.
    near->SetKinematic(true);
    near->AddForce({100, 0, 0});
    Step();
    EXPECT_EQ(near->Velocity(), glm::vec3(0.0f));
}

TEST_F(PhysicsWorldTest, ForceModesChangeTheVelocityAsTheirUnitsSay) {
    World().SetGravity({0, 0, 0});
    struct Case {
        Engine::ForceMode mode;
        float dv; // for 10 units on a 2 kg body over one 0.02 s step
    };
    const Case cases[] = {{Engine::ForceMode::Force, 0.1f},
                          {Engine::ForceMode::Acceleration, 0.2f},
                          {Engine::ForceMode::Impulse, 5.0f},
                          {Engine::ForceMode::VelocityChange, 10.0f}};
    std::vector<Rigidbody*> bodies;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SceneObject& o = rt->CreateObject(fmt::format("b{}", i));
        o.GetTransform().SetPosition({10.0f * static_cast<float>(i), 0, 0});
        bodies.push_back(o.AddComponent<Rigidbody>());
        bodies.back()->SetMass(2);
        o.AddComponent<SphereCollider>();
    }
    Step();
    for (size_t i = 0; i < std::size(cases); ++i) {
        bodies[i]->AddForce({0, 0, 10}, cases[i].mode);
    }
    Step();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_NEAR(bodies[i]->Velocity().z, cases[i].dv, 1e-4f) << "mode " << i;
    }
}

TEST_F(PhysicsWorldTest, BodiesSwitchBetweenHeldAndSimulated) {
    StaticBox("ground", {0, -0.5f, 0}, {20, 1, 20});
    SceneObject& crate = rt->CreateObject("crate");
    crate.GetTransform().SetPosition({0, 3, 0});
    auto* rb = crate.AddComponent<Rigidbody>();
    rb->SetKinematic(true);
    auto* box = crate.AddComponent<BoxCollider>();
    Step(20);
    EXPECT_EQ(crate.GetTransform().Position().y, 3.0f); // held by the scene
    rb->SetKinematic(false);
    Step(100);
    EXPECT_NEAR(crate.GetTransform().Position().y, 0.5f, 0.03f); // fell onto the ground
    // Without its collider it falls through the ground.
    box->SetEnabled(false);
    Step(20);
    EXPECT_LT(crate.GetTransform().Position().y, 0.0f);
    rb->SetKinematic(true);
    crate.GetTransform().SetPosition({0, 5, 0});
    Step(10);
    EXPECT_EQ(crate.GetTransform().Position().y, 5.0f);
    EXPECT_EQ(rb->Velocity(), glm::vec3(0.0f));
}

TEST_F(PhysicsWorldTest, SphereCastFindsTheFirstSurfaceOnTheMaskedLayers) {
    SceneObject& ground = StaticBox("ground", {0, -0.5f, 0}, {10, 1, 10});
    ground.SetLayer(8);
    SceneObject& shelf = StaticBox("shelf", {0, 1, 0}, {1, 0.2f, 1});
    shelf.SetLayer(9);
    SceneObject& zone = StaticBox("zone", {0, 0.5f, 0}, {1, 0.2f, 1}, true);
    zone.SetLayer(8);

    struct Case {
        const char* name;
        glm::vec3 origin;
        float maxDistance;
        LayerMask mask;
        Engine::QueryTriggers triggers;
        bool hits;
        const char* collider;
        float y;
    };
    const Case cases[] = {
        {"ground under the shelf's layer",
         {2, 3, 0},
         5,
         LayerMask::Of({8}),
         Engine::QueryTriggers::Ignore,
         true,
         "ground",
         0.0f},
        {"shelf first",
         {0, 3, 0},
         5,
         LayerMask::Of({8, 9}),
         Engine::QueryTriggers::Ignore,
         true,
         "shelf",
         1.1f},
        {"shelf masked out",
         {0, 3, 0},
         5,
         LayerMask::Of({8}),
         Engine::QueryTriggers::Ignore,
         true,
         "ground",
         0.0f},
        {"trigger when asked",
         {0, 3, 0},
         5,
         LayerMask::Of({8}),
         Engine::QueryTriggers::Collide,
         true,
         "zone",
         0.6f},
        {"too short",
         {2, 3, 0},
         2.7f,
         LayerMask::Of({8}),
         Engine::QueryTriggers::Ignore,
         false,
         "",
         0},
        {"empty mask",
         {2, 3, 0},
         5,
         LayerMask::Nothing(),
         Engine::QueryTriggers::Ignore,
         false,
         "",
         0},
        {"starting inside the ground",
         {2, -0.1f, 0},
         5,
         LayerMask::Of({8}),
         Engine::QueryTriggers::Ignore,
         false,
         "",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::RaycastHit hit;
        const bool got =
            World().SphereCast(c.origin, 0.2f, {0, -1, 0}, hit, c.maxDistance, c.mask, c.triggers);
        ASSERT_EQ(got, c.hits);
        if (c.hits) {
            ASSERT_NE(hit.collider, nullptr);
            EXPECT_EQ(hit.collider->GetSceneObject().Name(), c.collider);
            EXPECT_NEAR(hit.point.y, c.y, 2e-3f);
            EXPECT_NEAR(hit.point.x, c.origin.x, 2e-3f);
            EXPECT_NEAR(hit.distance, c.origin.y - c.y - 0.2f, 2e-3f);
            EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
        }
    }
}

TEST_F(PhysicsWorldTest, StaticCollidersThatStayPutCostNoUpdate) {
    for (int i = 0; i < 50; ++i) {
        StaticBox("coin" + std::to_string(i), {0, 0, 2.0f * static_cast<float>(i)}, glm::vec3(1),
                  true);
    }
    SceneObject& mover = KinematicBox("mover", {5, 0, 0});
    Step();
    EXPECT_EQ(World().GetStats().staticColliders, 50u);
    mover.GetTransform().SetPosition({5, 0, 1});
    Step();
    EXPECT_EQ(World().GetStats().staticsMovedLastStep, 0u);
    // A static collider the scene moves is picked up at the next step.
    SceneObject& coin = *rt->ActiveScene().Find("coin3");
    coin.GetTransform().SetPosition({5, 0, 1});
    Step();
    EXPECT_EQ(World().GetStats().staticsMovedLastStep, 1u);
    EXPECT_EQ(Count("trigger", "coin3"), 1);
}

TEST_F(PhysicsWorldTest, AContactEndsWhenTheShapesAreApartWhateverMoved) {
    // Bullet keeps a pair's points while they move only along their normal, however far,
    // until its broadphase drops the pair. That looks for parted pairs a few at a time (a
    // tenth of them, or as many as the step found anew: none here, the boxes land clear of
    // everything) and only in steps where a box jumped: with the pairs touching elsewhere,
    // these are passed over, and kept for good as nothing moves after. A long wall, turned,
    // has bounds that still reach a mover 3 units clear of it.
    struct Case {
        std::string name;
        float turn; // degrees about y
        bool wallMoves;
    };
    const std::vector<Case> cases = {{"mover", 0, false},
                                     {"wall", 0, true},
                                     {"mover,turned", 45, false},
                                     {"wall,turned", 45, true}};
    TouchingElsewhere(30);
    std::vector<SceneObject*> walls, movers;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const glm::quat q = glm::angleAxis(glm::radians(cases[i].turn), glm::vec3(0, 1, 0));
        const glm::vec3 at(0, 0, 30.0f * static_cast<float>(i));
        const float length = cases[i].turn != 0 ? 20.0f : 1.0f;
        walls.push_back(&StaticBox("wall" + std::to_string(i), at, {1, 1, length}));
        movers.push_back(
            &KinematicBox("mover" + std::to_string(i), at + q * glm::vec3(0.9f, 0, 0)));
        walls[i]->GetTransform().SetRotation(q);
        movers[i]->GetTransform().SetRotation(q);
    }
    Step();
    // Through the wall's middle along the contact normal in one step, to 3 units clear of
    // it, and then nothing moves.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_EQ(Count("begin", "mover" + std::to_string(i)), 1);
        const glm::vec3 normal = movers[i]->GetTransform().Rotation() * glm::vec3(4.9f, 0, 0);
        Engine::Transform& moved = (cases[i].wallMoves ? walls : movers)[i]->GetTransform();
        moved.SetPosition(moved.Position() + (cases[i].wallMoves ? normal : -normal));
    }
    Step();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(Count("end", "mover" + std::to_string(i)), 1);
        EXPECT_EQ(Count("end", "wall" + std::to_string(i)), 1);
    }
    heard.clear();
    Step(3);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(World().GetStats().touchingPairs, 30u); // the pairs elsewhere
}

TEST_F(PhysicsWorldTest, ABodyAtRestFallsWhenWhatHeldItMovesAway) {
    TouchingElsewhere(30);
    SceneObject& platform = StaticBox("platform", {0, -0.5f, 0}, {4, 1, 4});
    SceneObject& crate = rt->CreateObject("crate");
    crate.GetTransform().SetPosition({0, 1, 0});
    crate.AddComponent<Rigidbody>();
    crate.AddComponent<BoxCollider>();
    crate.AddComponent<Recorder>();
    Step(400); // landed, and long enough at rest for Bullet to put it to sleep
    ASSERT_NEAR(crate.GetTransform().Position().y, 0.5f, 0.03f);
    platform.GetTransform().SetPosition({4.6f, -0.5f, 0}); // 2.1 clear of the crate
    Step(50);
    EXPECT_LT(crate.GetTransform().Position().y, -2.0f);
    EXPECT_EQ(Count("end", "crate"), 1);
}

TEST_F(PhysicsWorldTest, AStaticColliderMovedAfterALongRestIsWhereTheSceneHasIt) {
    SceneObject& holder = rt->CreateObject("holder");
    SceneObject& wall = StaticBox("wall", {0, 0, 0});
    wall.GetTransform().SetParent(&holder.GetTransform());
    KinematicBox("mover", {10, 0, 0});
    Step(1000);
    EXPECT_TRUE(heard.empty());
    // Moved through its parent: the wall meets the mover at once.
    holder.GetTransform().SetPosition({9.1f, 0, 0});
    Step();
    EXPECT_EQ(World().GetStats().staticsMovedLastStep, 1u);
    EXPECT_EQ(Count("begin", "wall"), 1);
    Step();
    EXPECT_EQ(World().GetStats().staticsMovedLastStep, 0u);
    // A cast sees it where it now is.
    Engine::RaycastHit hit;
    ASSERT_TRUE(
        World().SphereCast({9.1f, 5, 0}, 0.1f, {0, -1, 0}, hit, 10, LayerMask::Everything()));
    EXPECT_EQ(hit.collider, wall.GetComponent<BoxCollider>());
}

TEST_F(PhysicsWorldTest, AColliderDisabledAndEnabledInOneFrameStaysInTheWorldOnce) {
    SceneObject& wall = StaticBox("wall", {0, 0, 0});
    SceneObject& mover = KinematicBox("mover", {3, 0, 0});
    Step();
    auto* box = wall.GetComponent<BoxCollider>();
    box->SetEnabled(false);
    box->SetEnabled(true);
    Step();
    EXPECT_EQ(World().GetStats().staticColliders, 1u);
    EXPECT_EQ(Engine::DebugDraw::Collect().size(), 24u); // two boxes, twelve edges each
    mover.GetTransform().SetPosition({0.9f, 0, 0});
    Step();
    EXPECT_EQ(Count("begin", "wall"), 1);
}

TEST_F(PhysicsWorldTest, ScaledObjectsScaleTheirColliders) {
    SceneObject& wall = StaticBox("wall", {0, 0, 0});
    SceneObject& mover = KinematicBox("mover", {1.4f, 0, 0});
    Step();
    EXPECT_TRUE(heard.empty());
    // Twice as wide, the wall reaches x = 1 and overlaps the mover's face at 0.9.
    wall.GetTransform().SetLocalScale({2, 1, 1});
    Step();
    EXPECT_EQ(Count("begin", "mover"), 1);
    (void)mover;
}

// The world is remembered for the runtime that asked, and forgotten with it: a runtime made
// where a gone one was gets its own.
TEST(PhysicsWorldOfARuntime, ARuntimeMadeAfterAnotherGetsItsOwnWorld) {
    std::optional<TestSupport::TestRuntime> rt;
    for (int i = 0; i < 3; ++i) {
        rt.emplace();
        PhysicsWorld& world = PhysicsWorld::Get();
        EXPECT_EQ(&world, (*rt)->GetSystem<PhysicsWorld>());
        EXPECT_EQ(&PhysicsWorld::Get(), &world);
        SceneObject& wall = (*rt)->CreateObject("wall");
        wall.AddComponent<BoxCollider>();
        world.PhysicsStep(0.02f);
        EXPECT_EQ(world.GetStats().staticColliders, 1u);
        rt.reset();
    }
}

TEST(PhysicsWorldSettings, ReadsTheMatrixFromTheProjectFile) {
    TestSupport::TempDir dir;
    dir.Write("scenes/A.json", R"({"objects": []})");
    dir.Write("project.json", R"({
  "scenes": ["scenes/A.json"],
  "layers": {"8": "Ground", "9": "Character"},
  "physics": {
    "gravity": [0, -20, 0],
    "queriesHitTriggers": false,
    "ignoreLayerCollisions": [["Ground", "Character"], [9, 9]]
  }
})");
    TestSupport::TestRuntime rt(dir.Path());
    const auto& s = PhysicsWorld::Get().Settings();
    EXPECT_FALSE(s.Collide(8, 9));
    EXPECT_FALSE(s.Collide(9, 8));
    EXPECT_FALSE(s.Collide(9, 9));
    EXPECT_TRUE(s.Collide(8, 8));
    EXPECT_TRUE(s.Collide(0, 9));
    EXPECT_EQ(s.gravity, glm::vec3(0, -20, 0));
    EXPECT_FALSE(s.queriesHitTriggers);
}

TEST(PhysicsWorldSettings, BadEntriesNameTheirPlace) {
    TestSupport::TempDir dir;
    dir.Write("scenes/A.json", R"({"objects": []})");
    dir.Write("project.json", R"({
  "scenes": ["scenes/A.json"],
  "physics": {
    "ignoreLayerCollisions": [["Default", "Nowhere"]]
  }
})");
    Engine::Project project = Engine::Project::Load(dir.Path());
    try {
        Engine::PhysicsSettings::FromProject(project);
        FAIL() << "expected an error";
    } catch (const Engine::ContentException& e) {
        EXPECT_EQ(e.Error().field, "/physics/ignoreLayerCollisions/0/1");
        EXPECT_EQ(e.Error().line, 4);
        EXPECT_NE(e.Error().reason.find("Nowhere"), std::string::npos);
    }
}

// A layer number past 31 is refused, however large: it must not wrap onto a real layer.
TEST(PhysicsWorldSettings, LayerNumbersOutsideTheThirtyTwoAreRefused) {
    const char* tooLarge[] = {"32", "4294967304", "-1"};
    for (const char* number : tooLarge) {
        SCOPED_TRACE(number);
        TestSupport::TempDir dir;
        dir.Write("scenes/A.json", R"({"objects": []})");
        dir.Write("project.json", std::string(R"({"scenes": ["scenes/A.json"],
  "physics": {"ignoreLayerCollisions": [[)") +
                                      number + R"(, 9]]}})");
        Engine::Project project = Engine::Project::Load(dir.Path());
        EXPECT_THROW(Engine::PhysicsSettings::FromProject(project), Engine::ContentException);

        LayerMask mask;
        Engine::ReadContext ctx;
        EXPECT_THROW(Engine::FieldCodec<LayerMask>::Read(
                         mask, Engine::Json::parse(std::string("[") + number + "]"), ctx),
                     Engine::FieldError);
    }
    LayerMask mask;
    Engine::ReadContext ctx;
    Engine::FieldCodec<LayerMask>::Read(mask, Engine::Json::parse("[8, 31]"), ctx);
    EXPECT_EQ(mask, LayerMask::Of({8, 31}));
}

} // namespace
