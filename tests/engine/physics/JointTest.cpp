#include "engine/physics/Joint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/ContentError.h"
#include "tests/support/TestRuntime.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using Engine::BoxCollider;
using Engine::Rigidbody;
using Engine::SceneObject;

class JointTest : public ::testing::Test {
protected:
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Engine::PhysicsWorld::Get().PhysicsStep(0.02f);
        }
    }
    SceneObject& Body(const std::string& name, glm::vec3 pos, bool kinematic,
                      glm::vec3 size = glm::vec3(0.2f)) {
        SceneObject& o = rt->CreateObject(name);
        o.GetTransform().SetPosition(pos);
        o.AddComponent<Rigidbody>()->SetKinematic(kinematic);
        o.AddComponent<BoxCollider>()->SetSize(size);
        return o;
    }
    template <class J> J& Join(SceneObject& from, SceneObject& to, glm::vec3 anchor) {
        auto* joint = from.AddComponent<J>();
        joint->SetConnectedBody(to.GetComponent<Rigidbody>());
        joint->SetAnchor(anchor);
        return *joint;
    }
    // Fields as a scene file would set them.
    template <class J> static void Set(J& joint, const char* field, const Engine::Json& value) {
        const auto* info = Engine::TypeRegistry::Find(typeid(J));
        Engine::ReadContext ctx;
        info->FindField(field)->read(&joint, value, ctx);
    }
    // Angle of a rod's centre around the pivot at the origin, in degrees (0 along +x).
    static float Angle(const SceneObject& rod) {
        const glm::vec3 p = rod.GetTransform().Position();
        return glm::degrees(std::atan2(p.y, p.x));
    }

    TestSupport::TestRuntime rt;
};

TEST_F(JointTest, AFixedJointCarriesItsBodyWithTheKinematicOne) {
    SceneObject& hook = Body("hook", {0, 5, 0}, true);
    SceneObject& load = Body("load", {0, 4, 0}, false);
    Join<Engine::FixedJoint>(load, hook, {0, 0.5f, 0});
    Step(50);
    EXPECT_NEAR(load.GetTransform().Position().y, 4.0f, 0.02f); // hangs, does not fall
    for (int i = 0; i < 50; ++i) {
        hook.GetTransform().SetPosition({0.04f * static_cast<float>(i + 1), 5, 0});
        Step();
    }
    EXPECT_NEAR(load.GetTransform().Position().x, 2.0f, 0.05f);
    EXPECT_NEAR(load.GetTransform().Position().y, 4.0f, 0.05f);
}

// A rod of length 2 held at one end (the origin) by a kinematic pivot, lying along +x, falls
// under gravity about the hinge's z axis.
TEST_F(JointTest, AHingeTurnsAboutItsAxisWithinItsLimits) {
    for (const bool limits : {false, true}) {
        SceneObject& pivot = Body("pivot" + std::to_string(limits), {0, 0, 0}, true);
        SceneObject& rod = Body("rod" + std::to_string(limits), {1, 0, 0}, false, {2, 0.1f, 0.1f});
        auto& hinge = Join<Engine::HingeJoint>(rod, pivot, {-1, 0, 0}); // the rod's end
        Set(hinge, "_axis", Engine::Json::array({0, 0, 1}));
        Set(hinge, "_useLimits", limits);
        Set(hinge, "_lowerLimit", -30);
        Set(hinge, "_upperLimit", 30);
        float lowest = 0;
        for (int i = 0; i < 150; ++i) {
            Step();
            lowest = std::min(lowest, Angle(rod));
            // It stays on the hinge: its centre 1 from the pivot, in the plane z = 0.
            ASSERT_NEAR(glm::length(rod.GetTransform().Position()), 1.0f, 0.05f) << i;
            ASSERT_NEAR(rod.GetTransform().Position().z, 0.0f, 0.01f) << i;
        }
        if (limits) {
            EXPECT_NEAR(lowest, -30.0f, 3.0f);
        } else {
            EXPECT_LT(lowest, -150.0f); // through the bottom and up the other side
        }
        rt->Destroy(pivot);
        rt->Destroy(rod);
        rt->RunFrame();
    }
}

// A rod along +x on a cone around that axis: it swings down to the cone's edge and no further.
TEST_F(JointTest, AConeTwistJointKeepsTheSwingInsideItsCone) {
    SceneObject& pivot = Body("pivot", {0, 0, 0}, true);
    SceneObject& rod = Body("rod", {1, 0, 0}, false, {2, 0.1f, 0.1f});
    auto& cone = Join<Engine::ConeTwistJoint>(rod, pivot, {-1, 0, 0});
    Set(cone, "_axis", Engine::Json::array({1, 0, 0}));
    Set(cone, "_swingLimit", 40);
    float lowest = 0;
    for (int i = 0; i < 150; ++i) {
        Step();
        lowest = std::min(lowest, Angle(rod));
    }
    EXPECT_NEAR(lowest, -40.0f, 4.0f);
    EXPECT_NEAR(glm::length(rod.GetTransform().Position()), 1.0f, 0.05f);
}

// A ragdoll's part is held with its collider off, then let go with its collider on: the
// body gets a new Bullet object, and the joint takes hold of it again where it was placed.
TEST_F(JointTest, AJointHoldsThroughABodyThatIsRebuilt) {
    SceneObject& torso = Body("torso", {0, 3, 0}, true);
    SceneObject& arm = Body("arm", {1, 3, 0}, true);
    arm.GetComponent<BoxCollider>()->SetEnabled(false);
    Join<Engine::ConeTwistJoint>(arm, torso, {-0.5f, 0, 0}); // (0.5, 3, 0)
    Step(5);
    arm.GetComponent<BoxCollider>()->SetEnabled(true);
    arm.GetComponent<Rigidbody>()->SetKinematic(false);
    Step(100);
    const glm::vec3 d = arm.GetTransform().Position() - glm::vec3(0.5f, 3, 0);
    EXPECT_NEAR(glm::length(d), 0.5f, 0.03f);
    EXPECT_LT(d.y, -0.2f); // it hangs down from the anchor, held
}

TEST_F(JointTest, ABodyLetGoByTheSceneKeepsTheVelocityOfItsMoves) {
    Engine::PhysicsWorld::Get().SetGravity({0, 0, 0});
    SceneObject& box = Body("box", {0, 0, 0}, true);
    for (int i = 1; i <= 5; ++i) {
        box.GetTransform().SetPosition({0.1f * static_cast<float>(i), 0, 0}); // 5 units/s
        Step();
    }
    Rigidbody* body = box.GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    body->SetKinematic(false);
    EXPECT_EQ(box.GetTransform().Position().x, 0.5f); // where the scene put it
    Step(10);
    EXPECT_NEAR(body->Velocity().x, 5.0f, 1e-3f);
    EXPECT_NEAR(box.GetTransform().Position().x, 1.5f, 1e-3f);
}

TEST_F(JointTest, AColliderEnabledAgainEntersWhereItsObjectIsNow) {
    SceneObject& wall = rt->CreateObject("wall");
    auto* box = wall.AddComponent<BoxCollider>();
    Step();
    box->SetEnabled(false);
    wall.GetTransform().SetPosition({0, 0, 10});
    Step();
    box->SetEnabled(true);
    Engine::RaycastHit hit;
    ASSERT_TRUE(Engine::PhysicsWorld::Get().SphereCast({0, 0, -5}, 0.1f, {0, 0, 1}, hit, 100,
                                                       Engine::LayerMask::Everything()));
    EXPECT_NEAR(hit.point.z, 9.5f, 0.01f);
}

// Scene files refuse joints whose bodies are missing or the same, naming the field.
TEST(JointSceneTest, BodiesThatAreMissingOrTheSameAreRefusedWithTheirField) {
    struct Case {
        const char* joint;
        const char* field;
        const char* reason;
    };
    const Case cases[] = {
        {R"({"type": "HingeJoint"})", "/objects/1/components/2/_connectedBody",
         "the body it connects to"},
        {R"({"type": "FixedJoint", "_connectedBody": "B"})",
         "/objects/1/components/2/_connectedBody", "itself"},
        {R"({"type": "ConeTwistJoint", "_connectedBody": "C"})",
         "/objects/1/components/2/_connectedBody", "nothing of the referenced type"},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        dir.Write("project.json", R"({"scenes": ["scenes/A.json"]})");
        dir.Write("scenes/A.json", std::string(R"({"objects": [
  {"name": "A", "components": [{"type": "Rigidbody"}]},
  {"name": "B", "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}, )") +
                                       c.joint + R"(]},
  {"name": "C"}
]})");
        TestSupport::TestRuntime rt(dir.Path());
        EXPECT_FALSE(rt->LoadSceneNow(0)) << c.joint;
        ASSERT_TRUE(rt->LastContentError().has_value());
        EXPECT_EQ(rt->LastContentError()->field, c.field) << c.joint;
        EXPECT_NE(rt->LastContentError()->reason.find(c.reason), std::string::npos)
            << rt->LastContentError()->Describe();
        EXPECT_GT(rt->LastContentError()->line, 0);
    }
    // A joint on an object without a body of its own.
    TestSupport::TempDir dir;
    dir.Write("project.json", R"({"scenes": ["scenes/A.json"]})");
    dir.Write("scenes/A.json", R"({"objects": [
  {"name": "A", "components": [{"type": "Rigidbody"}]},
  {"name": "B", "components": [{"type": "FixedJoint", "_connectedBody": "A"}]}
]})");
    TestSupport::TestRuntime rt(dir.Path());
    EXPECT_FALSE(rt->LoadSceneNow(0));
    ASSERT_TRUE(rt->LastContentError().has_value());
    EXPECT_EQ(rt->LastContentError()->field, "/objects/1/components/0/type");
}

} // namespace
