// What destroying costs nothing for must still hold: the loops keep creation order, the
// scene's list and a parent's children keep their order, and nothing that went is called.
#include "engine/runtime/Runtime.h"
#include "tests/support/TestRuntime.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> calls;

struct Ticker : Engine::Component {
    void OnFrame() override { calls.push_back(GetSceneObject().Name()); }
    void OnDestroy() override { calls.push_back(GetSceneObject().Name() + ".destroy"); }
};

// Makes an object in its frame call and destroys it at once.
struct Spawner : Engine::Component {
    void OnFrame() override {
        auto& made = Engine::Runtime::Current().CreateObject("made");
        made.AddComponent<Ticker>();
        Engine::Runtime::Current().Destroy(made);
    }
};

// Destroys the named child from its own destroy call.
struct ChildKiller : Engine::Component {
    std::string child;
    void OnDestroy() override {
        if (auto* c = Engine::FindBelow(GetSceneObject(), child)) {
            Engine::Runtime::Current().Destroy(*c);
        }
    }
};

class DestructionTest : public ::testing::Test {
protected:
    void SetUp() override { calls.clear(); }
    Engine::SceneObject& Ticking(const std::string& name, Engine::Transform* parent = nullptr) {
        auto& o = rt->CreateObject(name, parent);
        o.AddComponent<Ticker>();
        return o;
    }
    std::vector<std::string> Names(const std::vector<Engine::Transform*>& ts) {
        std::vector<std::string> names;
        for (const Engine::Transform* t : ts) {
            names.push_back(t->GetSceneObject().Name());
        }
        return names;
    }
    TestSupport::TestRuntime rt;
};

TEST_F(DestructionTest, LoopsSceneAndChildrenKeepCreationOrderThroughManyDestructions) {
    auto& parent = rt->CreateObject("parent");
    std::vector<Engine::SceneObject*> made;
    for (int i = 0; i < 16; ++i) {
        made.push_back(&Ticking(std::to_string(i), &parent.GetTransform()));
    }
    rt->RunFrame();
    // Enough of them that the holes get closed, and not in one run.
    for (int i = 1; i < 15; ++i) {
        if (i != 7) {
            rt->Destroy(*made[static_cast<size_t>(i)]);
        }
    }
    rt->RunFrame();
    Ticking("16", &parent.GetTransform());
    Ticking("17");
    calls.clear();
    rt->RunFrame();
    rt->RunFrame();
    const std::vector<std::string> order{"0", "7", "15", "16", "17"};
    std::vector<std::string> twice = order;
    twice.insert(twice.end(), order.begin(), order.end());
    EXPECT_EQ(calls, twice);

    const Engine::Transform& p = parent.GetTransform();
    EXPECT_EQ(Names(p.Children()), (std::vector<std::string>{"0", "7", "15", "16"}));
    ASSERT_EQ(p.ChildCount(), 4);
    EXPECT_EQ(p.GetChild(2).GetSceneObject().Name(), "15");
    EXPECT_EQ(p.GetChild(2).SiblingIndex(), 2);
    EXPECT_EQ(rt->ActiveScene().Find("parent/15"), made[15]);

    std::vector<std::string> scene;
    for (const auto& o : rt->ActiveScene().Objects()) {
        scene.push_back(o->Name());
    }
    EXPECT_EQ(scene, (std::vector<std::string>{"parent", "0", "7", "15", "16", "17"}));
}

TEST_F(DestructionTest, AnObjectDestroyedInTheFrameItWasMadeIsNeverCalled) {
    rt->CreateObject("spawner").AddComponent<Spawner>();
    Ticking("after");
    rt->RunFrames(3); // the spawner's first frame call comes in the first frame
    // Each frame: the spawner's object made one and destroyed it; it never ticked.
    EXPECT_EQ(calls, (std::vector<std::string>{"after", "made.destroy", "after", "made.destroy",
                                               "after", "made.destroy"}));
    EXPECT_EQ(rt->ActiveScene().Objects().size(), 2u);
}

TEST_F(DestructionTest, AChildDestroyedWhileItsParentIsUnloaded) {
    auto& parent = Ticking("parent");
    // Moved in, not assigned from the literal, which GCC 12 misreads as an overlapping copy.
    parent.AddComponent<ChildKiller>()->child = std::string("b");
    Ticking("a", &parent.GetTransform());
    auto& b = Ticking("b", &parent.GetTransform());
    Ticking("c", &parent.GetTransform());
    rt->RunFrame();
    // Destroyed on its own in the frame the scene goes, and again from its parent's
    // destroy call while the scene is being unloaded.
    rt->Destroy(b);
    calls.clear();
    rt->CreateScene("next");
    std::vector<std::string> destroyed = calls;
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(destroyed,
              (std::vector<std::string>{"a.destroy", "b.destroy", "c.destroy", "parent.destroy"}));
    EXPECT_TRUE(rt->ActiveScene().Objects().empty());
    calls.clear();
    rt->RunFrame();
    EXPECT_TRUE(calls.empty());
}

} // namespace
