#include "engine/physics/RestingTree.h"

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Engine::RestingTree;

// The world's rule: two resting proxies never pair. Objects with a user index of 1 rest.
struct RestingNeverPair final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        return Resting(a) + Resting(b) < 2;
    }
    static int Resting(const btBroadphaseProxy* p) {
        return static_cast<const btCollisionObject*>(p->m_clientObject)->getUserIndex();
    }
};

class RestingTreeTest : public ::testing::Test {
protected:
    RestingTreeTest() { broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter); }
    ~RestingTreeTest() override {
        for (auto& o : objects) {
            Drop(*o);
        }
    }

    // A resting proxy leaves through the tree (its storage is ours), a moving one through
    // the broadphase.
    void Drop(btCollisionObject& o) {
        if (btBroadphaseProxy* p = o.getBroadphaseHandle()) {
            if (RestingTree::Holds(*p)) {
                tree.Remove(*static_cast<btDbvtProxy*>(p), nullptr);
            } else {
                broadphase.destroyProxy(p, nullptr);
            }
            o.setBroadphaseHandle(nullptr);
        }
    }

    btCollisionObject& NewObject(bool rests) {
        objects.push_back(std::make_unique<btCollisionObject>());
        objects.back()->setUserIndex(rests ? 1 : 0);
        return *objects.back();
    }
    // Unit boxes at the given centres, in the resting tree, as a batch said to hold at most
    // `most` (its size when 0).
    void AddResting(const std::vector<btVector3>& centres, std::size_t most = 0) {
        std::vector<RestingTree::Item> items;
        for (const btVector3& c : centres) {
            stores.push_back(std::make_unique<ProxyStore>());
            items.push_back({&NewObject(true), stores.back()->bytes,
                             c - btVector3(0.5f, 0.5f, 0.5f), c + btVector3(0.5f, 0.5f, 0.5f)});
        }
        tree.Begin(most != 0 ? most : items.size());
        for (const RestingTree::Item& item : items) {
            tree.Stage(item, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
            // The object has its proxy at once.
            EXPECT_EQ(item.object->getBroadphaseHandle(), item.storage);
        }
        tree.Commit();
    }
    btBroadphaseProxy* AddMoving(const btVector3& c) {
        btCollisionObject& o = NewObject(false);
        o.setBroadphaseHandle(broadphase.createProxy(
            c - btVector3(0.5f, 0.5f, 0.5f), c + btVector3(0.5f, 0.5f, 0.5f), BOX_SHAPE_PROXYTYPE,
            &o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter, nullptr));
        return o.getBroadphaseHandle();
    }
    bool Paired(btCollisionObject& a, btCollisionObject& b) {
        return broadphase.getOverlappingPairCache()->findPair(a.getBroadphaseHandle(),
                                                              b.getBroadphaseHandle()) != nullptr;
    }

    // Checks the resting tree as Bullet relies on it; returns its depth.
    int CheckTree() {
        const btDbvt& set = broadphase.m_sets[btDbvtBroadphase::FIXED_SET];
        int leaves = 0, depth = 0;
        struct At {
            const btDbvtNode* node;
            int depth;
        };
        std::vector<At> stack;
        if (set.m_root != nullptr) {
            EXPECT_EQ(set.m_root->parent, nullptr);
            stack.push_back({set.m_root, 1});
        }
        while (!stack.empty()) {
            const At at = stack.back();
            stack.pop_back();
            depth = std::max(depth, at.depth);
            if (at.node->isleaf()) {
                ++leaves;
                const auto* proxy = static_cast<const btDbvtProxy*>(at.node->data);
                EXPECT_EQ(proxy->leaf, at.node);
                EXPECT_EQ(proxy->stage, btDbvtBroadphase::STAGECOUNT);
                continue;
            }
            for (const btDbvtNode* child : at.node->childs) {
                EXPECT_EQ(child->parent, at.node);
                EXPECT_TRUE(at.node->volume.Contain(child->volume));
                stack.push_back({child, at.depth + 1});
            }
        }
        EXPECT_EQ(leaves, set.m_leaves);
        int listed = 0;
        for (const btDbvtProxy* p = broadphase.m_stageRoots[btDbvtBroadphase::STAGECOUNT];
             p != nullptr; p = p->links[1]) {
            ++listed;
        }
        EXPECT_EQ(listed, leaves);
        return depth;
    }

    struct ProxyStore {
        alignas(16) unsigned char bytes[sizeof(btDbvtProxy)];
    };

    btDbvtBroadphase broadphase;
    RestingNeverPair filter;
    RestingTree tree{broadphase};
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<ProxyStore>> stores;
};

std::vector<btVector3> AlongALine(int n, float from = 0) {
    std::vector<btVector3> out;
    for (int i = 0; i < n; ++i) {
        out.emplace_back(0, 0, from + 2.0f * static_cast<float>(i));
    }
    return out;
}

// Whatever the batches (and however many more a batch was said to hold: the world counts its
// bodies in), the tree stays whole and shallow, and Remove takes every proxy back out of it.
TEST_F(RestingTreeTest, BatchesOfEverySizeGiveAWholeShallowTree) {
    struct Case {
        std::string name;
        int before, batch;
        std::size_t most = 0;
    };
    for (const Case& c : std::vector<Case>{{"one into nothing", 0, 1},
                                           {"a level along its path", 0, 5000},
                                           {"a few into many", 4000, 100},
                                           {"a few into many, said to be more", 4000, 100, 1000},
                                           {"none of a batch said to be many", 100, 0, 100},
                                           {"many into a few", 100, 4000},
                                           {"one into three", 3, 1}}) {
        SCOPED_TRACE(c.name);
        AddResting(AlongALine(c.before));
        AddResting(AlongALine(c.batch, 1.0f), c.most);
        const int n = c.before + c.batch;
        const int depth = CheckTree();
        if (std::max<std::size_t>(c.batch, c.most) * 4 >= static_cast<std::size_t>(c.before) &&
            c.batch > 0) { // built in one pass: as deep as a balanced tree
            EXPECT_LE(depth, static_cast<int>(std::ceil(std::log2(n))) + 1);
        }
        for (auto& o : objects) {
            Drop(*o);
        }
        objects.clear();
        stores.clear();
        EXPECT_EQ(broadphase.m_sets[btDbvtBroadphase::FIXED_SET].m_root, nullptr);
        EXPECT_EQ(broadphase.m_sets[btDbvtBroadphase::FIXED_SET].m_leaves, 0);
        EXPECT_EQ(broadphase.m_stageRoots[btDbvtBroadphase::STAGECOUNT], nullptr);
    }
}

// Resting proxies meet the moving ones when they are added and when they move, never each
// other, and a move stays in the resting tree.
TEST_F(RestingTreeTest, RestingProxiesPairWithMovingOnesWhereverTheyGo) {
    AddMoving({0, 0, 0});
    btCollisionObject& mover = *objects.back();
    AddResting({{0.5f, 0, 0}, {0, 0.5f, 0}, {10, 0, 0}});
    btCollisionObject& near = *objects[1];
    btCollisionObject& far = *objects[3];
    EXPECT_TRUE(Paired(mover, near));
    EXPECT_TRUE(Paired(mover, *objects[2]));
    EXPECT_FALSE(Paired(near, *objects[2]));
    EXPECT_FALSE(Paired(mover, far));
    EXPECT_EQ(broadphase.getOverlappingPairCache()->getNumOverlappingPairs(), 2);

    auto* farProxy = static_cast<btDbvtProxy*>(far.getBroadphaseHandle());
    tree.Move(*farProxy, {-0.2f, -0.5f, -0.5f}, {0.8f, 0.5f, 0.5f});
    EXPECT_TRUE(RestingTree::Holds(*farProxy));
    EXPECT_TRUE(Paired(mover, far));
    EXPECT_FALSE(Paired(near, far));
    tree.Move(*farProxy, {20, 0, 0}, {21, 1, 1});
    broadphase.calculateOverlappingPairs(nullptr);
    EXPECT_TRUE(Paired(mover, near));
    CheckTree();
    // A cast sees the moved proxy where it now is.
    struct Hits final : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* p) override {
            found.push_back(p);
            return true;
        }
        std::vector<const btBroadphaseProxy*> found;
    } hits;
    broadphase.aabbTest({20.2f, 0.2f, 0.2f}, {20.4f, 0.4f, 0.4f}, hits);
    EXPECT_EQ(hits.found, std::vector<const btBroadphaseProxy*>{farProxy});

    // One that leaves takes its pairs along and leaves the others theirs.
    Drop(near);
    EXPECT_EQ(broadphase.getOverlappingPairCache()->getNumOverlappingPairs(), 1);
    EXPECT_TRUE(Paired(mover, *objects[2]));
    EXPECT_EQ(CheckTree(), 2);
}

// Many proxies leaving at once take their pairs along: all of them free the tree whole, some
// of them leave the others in a sound tree with their pairs.
TEST_F(RestingTreeTest, ManyLeaveTogetherWithTheirPairs) {
    for (const int staying : {0, 5}) {
        SCOPED_TRACE(staying);
        AddMoving({0, 0, 0});
        btCollisionObject& mover = *objects.back();
        AddResting(AlongALine(staying, 100.0f));
        AddResting({{0.5f, 0, 0}, {0, 0.5f, 0}});
        AddResting(AlongALine(50, 10.0f));
        if (staying > 0) { // one that stays touches the mover too
            tree.Move(*static_cast<btDbvtProxy*>(objects[1]->getBroadphaseHandle()),
                      {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1});
        }
        std::vector<btDbvtProxy*> leaving;
        for (std::size_t i = 1 + static_cast<std::size_t>(staying); i < objects.size(); ++i) {
            leaving.push_back(static_cast<btDbvtProxy*>(objects[i]->getBroadphaseHandle()));
            objects[i]->setBroadphaseHandle(nullptr);
        }
        tree.RemoveMany(leaving, nullptr);
        EXPECT_EQ(broadphase.m_sets[btDbvtBroadphase::FIXED_SET].m_leaves, staying);
        EXPECT_EQ(broadphase.getOverlappingPairCache()->getNumOverlappingPairs(),
                  staying > 0 ? 1 : 0);
        if (staying > 0) {
            EXPECT_TRUE(Paired(mover, *objects[1]));
        }
        CheckTree();
        // The tree takes new proxies as before.
        AddResting({{0, 0, 0.5f}});
        EXPECT_TRUE(Paired(mover, *objects.back()));
        CheckTree();
        for (auto& o : objects) {
            Drop(*o);
        }
        objects.clear();
        stores.clear();
    }
}

} // namespace
