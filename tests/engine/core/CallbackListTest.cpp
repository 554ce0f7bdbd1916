#include "engine/core/Callback.h"
#include "engine/runtime/Runtime.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> calls;

struct Listener : Engine::Component {
    std::string tag;
    Engine::CallbackList<int>* list = nullptr;
    Listener* other = nullptr;
    void OnA(int v) { calls.push_back(tag + "A" + std::to_string(v)); }
    void OnB(int v) { calls.push_back(tag + "B" + std::to_string(v)); }
    // During a raise: add `other`, remove itself.
    void Churn(int v) {
        calls.push_back(tag + "churn" + std::to_string(v));
        list->Subscribe<&Listener::OnA>(other);
        list->Unsubscribe<&Listener::Churn>(this);
    }
    void RemoveOther(int) {
        calls.push_back(tag + "removeOther");
        list->Unsubscribe<&Listener::OnA>(other);
    }
    // Raises the list again from within its raise (once).
    void Reraise(int v) {
        calls.push_back(tag + "reraise" + std::to_string(v));
        if (v == 1) {
            list->Raise(2);
        }
    }
    // During a raise: changes the list, then takes the whole scene away at once.
    void ChangeAndUnload(int v) {
        calls.push_back(tag + "unload" + std::to_string(v));
        list->Unsubscribe<&Listener::OnA>(other);
        list->Subscribe<&Listener::OnB>(other);
        Engine::Runtime::Current().CreateScene("next");
    }
};

class CallbackListTest : public ::testing::Test {
protected:
    void SetUp() override { calls.clear(); }
    Listener& Make(const std::string& tag) {
        auto& o = rt->CreateObject(tag);
        auto* l = o.AddComponent<Listener>();
        l->tag = tag;
        l->list = &list;
        return *l;
    }
    TestSupport::TestRuntime rt;
    Engine::CallbackList<int> list;
};

TEST_F(CallbackListTest, IdentityDuplicatesAndSingleRemoval) {
    Listener& a = Make("a");
    Listener& b = Make("b");
    list.Raise(0); // empty list: nothing
    list.Subscribe<&Listener::OnA>(&a);
    list.Subscribe<&Listener::OnA>(&a);
    list.Subscribe<&Listener::OnB>(&a);
    list.Subscribe<&Listener::OnA>(&b);
    list.Unsubscribe<&Listener::OnB>(&b); // never subscribed: no change
    list.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"aA1", "aA1", "aB1", "bA1"}));

    calls.clear();
    list.Unsubscribe<&Listener::OnA>(&a); // one of the two entries
    list.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"aA2", "aB2", "bA2"}));
    EXPECT_EQ(list.CountOf<&Listener::OnA>(&a), 1);
}

TEST_F(CallbackListTest, RaiseUsesTheListAsItStoodWhenItBegan) {
    Listener& a = Make("a");
    Listener& b = Make("b");
    Listener& c = Make("c");
    a.other = &b;
    b.other = &c;
    list.Subscribe<&Listener::Churn>(&a);       // adds b.OnA, removes itself
    list.Subscribe<&Listener::RemoveOther>(&b); // removes c.OnA before its turn
    list.Subscribe<&Listener::OnA>(&c);
    list.Raise(1);
    // b.OnA was added during the raise: not called; c.OnA was removed during it: still called.
    EXPECT_EQ(calls, (std::vector<std::string>{"achurn1", "bremoveOther", "cA1"}));

    calls.clear();
    list.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"bremoveOther", "bA2"}));
}

// A raise from within a raise walks the list as it stood when the inner one began; a change
// during the inner one leaves the entries the outer one still walks alone (freed only when
// the outer one ends: the address sanitizer sees a walk over freed entries), and once both
// are over the list is out of its raise (its destructor checks it).
TEST_F(CallbackListTest, ARaiseWithinARaiseWalksItsOwnList) {
    Listener& r = Make("r");
    Listener& c = Make("c");
    Listener& d = Make("d");
    Listener& e = Make("e");
    c.other = &d;
    list.Subscribe<&Listener::Reraise>(&r);
    list.Subscribe<&Listener::Churn>(&c); // adds d.OnA, removes itself
    list.Subscribe<&Listener::OnA>(&e);
    list.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"rreraise1", "rreraise2", "cchurn2", "eA2",
                                               "cchurn1", "eA1"}));
    calls.clear();
    list.Raise(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"rreraise3", "eA3", "dA3", "dA3"}));
    calls.clear();
    list.Unsubscribe<&Listener::OnA>(&d);
    list.Raise(4);
    EXPECT_EQ(calls, (std::vector<std::string>{"rreraise4", "eA4", "dA4"}));
}

TEST_F(CallbackListTest, DestroyedSubscriberIsNeverCalled) {
    Listener& a = Make("a");
    Listener& b = Make("b");
    list.Subscribe<&Listener::OnA>(&a);
    list.Subscribe<&Listener::OnA>(&b);
    rt->Destroy(a.GetSceneObject());
    list.Raise(1); // destruction is deferred to the end of the frame
    EXPECT_EQ(calls, (std::vector<std::string>{"aA1", "bA1"}));
    rt->RunFrame();
    calls.clear();
    list.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"bA2"}));
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(CallbackListTest, ASubscriberDestroyedDuringARaiseIsNotCalled) {
    Listener& a = Make("a");
    Listener& b = Make("b");
    a.other = &b;
    list.Subscribe<&Listener::ChangeAndUnload>(&a);
    list.Subscribe<&Listener::OnA>(&b);
    list.Raise(1);
    // b went with the scene after the raise had begun; the list's changes during the raise
    // took effect for later raises, which find no one alive.
    EXPECT_EQ(calls, (std::vector<std::string>{"aunload1"}));
    EXPECT_EQ(list.Count(), 0);
    calls.clear();
    list.Raise(2);
    EXPECT_TRUE(calls.empty());
}

int freeCalls = 0;
void FreeHandler(int) {
    ++freeCalls;
}

TEST_F(CallbackListTest, SingleCallbackStartsAsNothingAndIsReplaced) {
    Engine::SingleCallback<int> single;
    EXPECT_TRUE(single.IsNothing());
    single.Invoke(1);
    Listener& a = Make("a");
    single.Set<&Listener::OnA>(&a);
    single.Set<&Listener::OnB>(&a);
    single.Invoke(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"aB3"}));
    freeCalls = 0;
    single.Set<&FreeHandler>();
    single.Invoke(4);
    EXPECT_EQ(freeCalls, 1);
    single.Clear();
    EXPECT_TRUE(single.IsNothing());
}

} // namespace
