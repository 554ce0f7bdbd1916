// The loops keep only the components that are due, and must call them exactly as a walk over
// every component in creation order would that checked each one when it got to it: whatever
// the calls enable, disable, activate, deactivate, reparent, add and destroy on the way.
#include "engine/core/Time.h"
#include "engine/runtime/Runtime.h"
#include "tests/support/TestRuntime.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

struct Chaos;

// Every component the test made, in creation order (the order the loop must keep).
struct World {
    std::vector<Engine::Ref<Engine::Component>> components;
    std::vector<Engine::Ref<Engine::SceneObject>> objects;
    std::mt19937 random{1};
    // The walk of the frame loop under way: how many components existed when it began, and
    // the one the walk must call next (-1: none is left).
    std::size_t walkSize = 0;
    int expected = -1;
    bool walking = false;
    long calls = 0;        // frame calls checked
    long enabledAgain = 0; // earlier components enabled again during a walk
    int failures = 0;
};
World* world = nullptr;

bool Due(const Engine::Component& c) {
    return c.HasHadFirstFrame() && !c.IsBeingDestroyed() && c.Enabled() &&
           c.GetSceneObject().ActiveInHierarchy();
}

// The first component after `after` (creation index) that existed when the walk began and is
// due now, or -1.
int NextDue(int after) {
    for (std::size_t i = static_cast<std::size_t>(after + 1); i < world->walkSize; ++i) {
        if (const auto* c = world->components[i].Get(); c != nullptr && Due(*c)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int Index(const Engine::Component& c) {
    for (std::size_t i = 0; i < world->components.size(); ++i) {
        if (world->components[i].Get() == &c) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Check(const Engine::Component& c) {
    const int index = Index(c);
    if (index != world->expected && world->failures++ < 5) {
        ADD_FAILURE() << "frame " << Engine::Time::FrameCount() << ": called component " << index
                      << ", expected " << world->expected;
    }
    ++world->calls;
}

template <class T> T* Pick(std::vector<Engine::Ref<T>>& list) {
    if (list.empty()) {
        return nullptr;
    }
    std::uniform_int_distribution<std::size_t> d(0, list.size() - 1);
    return list[d(world->random)].Get();
}

// Made first, never touched: it opens each frame walk and checks how the last one ended.
struct Sentinel : Engine::Component {
    void OnFrame() override {
        world->walking = true;
        world->walkSize = world->components.size();
        world->expected = 0;
        Check(*this);
        world->expected = NextDue(0);
    }
    void OnAfterFrame() override {
        if (world->expected != -1 && world->failures++ < 5) {
            ADD_FAILURE() << "frame " << Engine::Time::FrameCount() << ": component "
                          << world->expected << " was due and not called";
        }
        world->walking = false;
    }
};

struct Chaos : Engine::Component {
    void OnFrame() override {
        Check(*this);
        const int self = Index(*this);
        std::uniform_int_distribution<int> what(0, 15);
        for (int n = 0; n < 2; ++n) {
            Act(what(world->random));
        }
        world->expected = NextDue(self);
    }

    static void Act(int what) {
        Engine::Runtime& rt = Engine::Runtime::Current();
        switch (what) {
        case 0:
        case 1:
        case 2:
            if (auto* c = Pick(world->components); c != nullptr && Index(*c) != 0) {
                const bool back = !c->Enabled();
                if (back && world->walking && Index(*c) < static_cast<int>(world->walkSize)) {
                    ++world->enabledAgain;
                }
                c->SetEnabled(back);
            }
            break;
        case 3:
        case 4:
        case 5:
            if (auto* o = Pick(world->objects); o != nullptr && o != &Sentinels()) {
                o->SetActive(!o->ActiveSelf());
            }
            break;
        case 6:
            if (auto* o = Pick(world->objects); o != nullptr && o != &Sentinels()) {
                Engine::SceneObject* to = Pick(world->objects);
                if (to == &Sentinels() || to == o) {
                    to = nullptr;
                }
                o->GetTransform().SetParent(to ? &to->GetTransform() : nullptr);
            }
            break;
        case 7:
            if (auto* o = Pick(world->objects); o != nullptr) {
                Add(*o);
            }
            break;
        case 8:
            Add(rt.CreateObject("made"));
            break;
        case 9:
            if (auto* o = Pick(world->objects); o != nullptr && o != &Sentinels()) {
                rt.Destroy(*o);
            }
            break;
        case 10:
            if (auto* c = Pick(world->components); c != nullptr && Index(*c) != 0) {
                rt.Destroy(*c);
            }
            break;
        default:
            break; // most calls leave the others alone
        }
    }
    static Engine::SceneObject& Sentinels() { return *world->objects.front().Get(); }
    static void Add(Engine::SceneObject& o);
};

// The same calls from another type, so that the loop holds runs of each type of every
// length, which its walk calls type by type.
struct ChaosTwin : Chaos {};

void Chaos::Add(Engine::SceneObject& o) {
    std::uniform_int_distribution<int> kind(0, 2);
    Engine::Component* c = kind(world->random) == 0
                               ? static_cast<Engine::Component*>(o.AddComponent<ChaosTwin>())
                               : o.AddComponent<Chaos>();
    world->components.emplace_back(c);
    bool known = false;
    for (const auto& r : world->objects) {
        known = known || r.Get() == &o;
    }
    if (!known) {
        world->objects.emplace_back(o);
    }
}

TEST(LoopOrder, DueComponentsAreCalledInCreationOrderWhateverTheCallsChange) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        World w;
        w.random.seed(seed);
        world = &w;
        {
            TestSupport::TestRuntime rt;
            auto& sentinels = rt->CreateObject("sentinel");
            w.objects.emplace_back(sentinels);
            w.components.emplace_back(sentinels.AddComponent<Sentinel>());
            for (int i = 0; i < 40; ++i) {
                Engine::Transform* parent = nullptr;
                if (i % 3 != 0) {
                    parent = &w.objects[static_cast<std::size_t>(i / 3) + 1].Get()->GetTransform();
                }
                Chaos::Add(rt->CreateObject("o", parent));
            }
            for (int frame = 0; frame < 150 && w.failures == 0; ++frame) {
                rt->RunFrame();
                // Keep the scene from dying out or growing without end.
                if (w.components.size() > 400) {
                    break;
                }
            }
        }
        world = nullptr;
        EXPECT_EQ(w.failures, 0);
        // The walks did meet what the loops must get right.
        EXPECT_GT(w.calls, 1000);
        EXPECT_GT(w.enabledAgain, 20);
    }
}

// Each loop calls a component's own override of its call (the nearest base's when its type
// adds none), in creation order, whether its type's components stand in a run or alone.
struct Speaker : Engine::Component {
    static inline std::vector<std::string>* said = nullptr;
    void OnPhysicsStep() override { Say("speaker", "step"); }
    void OnFrame() override { Say("speaker", "frame"); }
    void OnAfterFrame() override { Say("speaker", "after"); }
    void OnGui() override { Say("speaker", "gui"); }
    void Say(const char* who, const char* call) const {
        said->push_back(GetSceneObject().Name() + " " + who + " " + call);
    }
};
struct Echo : Speaker {}; // Speaker's calls
struct Loud : Speaker {
    void OnFrame() override { Say("loud", "frame"); }
    void OnGui() override { Say("loud", "gui"); }
};

TEST(LoopOrder, EachLoopCallsTheOverrideOfTheComponentsOwnType) {
    std::vector<std::string> said;
    Speaker::said = &said;
    TestSupport::TestRuntime rt;
    // S, E, L: a Speaker, an Echo, a Loud; runs of each and single ones between them.
    const std::string kinds = "SSELLLSEESL";
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        auto& o = rt->CreateObject(std::to_string(i));
        if (kinds[i] == 'S') {
            o.AddComponent<Speaker>();
        } else if (kinds[i] == 'E') {
            o.AddComponent<Echo>();
        } else {
            o.AddComponent<Loud>();
        }
    }
    for (int frame = 0; frame < 10; ++frame) {
        rt->RunFrame();
    }
    for (const char* call : {"step", "frame", "after", "gui"}) {
        SCOPED_TRACE(call);
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const bool own =
                kinds[i] == 'L' && (std::string(call) == "frame" || std::string(call) == "gui");
            expected.push_back(std::to_string(i) + (own ? " loud " : " speaker ") + call);
        }
        std::vector<std::string> got;
        for (const std::string& line : said) {
            if (line.ends_with(std::string(" ") + call)) {
                got.push_back(line);
            }
        }
        // Whole walks only, each in creation order.
        ASSERT_FALSE(got.empty());
        ASSERT_EQ(got.size() % expected.size(), 0u);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], expected[i % expected.size()]);
        }
    }
    Speaker::said = nullptr;
}

// Replaces the scene from its frame call: the rest of the old scene's walk calls nothing.
struct SceneSwapper : Engine::Component {
    static inline std::vector<std::string>* calls = nullptr;
    void OnFrame() override {
        calls->push_back(GetSceneObject().Name());
        if (GetSceneObject().Name() == "swap") {
            auto& next = Engine::Runtime::Current().CreateScene("next");
            (void)next;
            Engine::Runtime::Current().CreateObject("new").AddComponent<SceneSwapper>();
        }
    }
};

TEST(LoopOrder, ASceneReplacedDuringAWalkEndsItsCalls) {
    std::vector<std::string> calls;
    SceneSwapper::calls = &calls;
    TestSupport::TestRuntime rt;
    for (const char* name : {"before", "swap", "after"}) {
        rt->CreateObject(name).AddComponent<SceneSwapper>();
    }
    rt->RunFrame();
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "swap"}));
    calls.clear();
    rt->RunFrame();
    EXPECT_EQ(calls, (std::vector<std::string>{"new"}));
    SceneSwapper::calls = nullptr;
}

} // namespace
