#pragma once

// Static colliders in Bullet's broadphase. btDbvtBroadphase keeps two trees: one for proxies
// that moved in the last two steps and one for the others (the resting tree). Left to itself
// it puts a new proxy in the first tree, walks it over to the second two steps later, and moves
// a proxy back to the first whenever it moves again; each crossing frees tree nodes in one tree
// and allocates them in the other, and each insert into a large tree walks it from the root.
//
// Here a static collider's proxy goes straight into the resting tree and stays there: a batch
// is built into it in one pass, and a move updates it in place, as Bullet does in the first
// tree. Pairs are looked for against the first tree only, which is sound because static
// colliders never pair with each other (the world's filter refuses them) and the world keeps
// every proxy that can pair with one (a body's) in the first tree, moved or not.
//
// Only the broadphase's own fields are used. The proxies live in storage their owner gives
// (beside the collider's other Bullet objects), so they leave through Remove, never through
// the broadphase's destroyProxy, which would free them; the tree's nodes are Bullet's and its
// own calls free them.

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <cstdint>
#include <vector>

class btCollisionObject;

namespace Engine {

class RestingTree {
public:
    struct Item {
        btCollisionObject* object = nullptr;
        void* storage = nullptr; // for its proxy: sizeof(btDbvtProxy), aligned to 16
        btVector3 lo, hi;        // the bounds the proxy starts with
    };

    explicit RestingTree(btDbvtBroadphase& broadphase);

    // Makes a proxy in the resting tree for each item and gives it to its object. A batch of
    // at least a quarter of the tree's size rebuilds the tree in one pass (see Rebuild); a
    // smaller one is inserted leaf by leaf, in the order given.
    void Add(const std::vector<Item>& items, int group, int mask);

    // Puts a resting proxy at new bounds without leaving the tree (which allocates nothing)
    // and adds the pairs it now meets.
    void Move(btDbvtProxy& proxy, const btVector3& lo, const btVector3& hi);

    // Takes a proxy made here out of the tree and its pairs, as destroyProxy does, leaving its
    // storage to its owner.
    void Remove(btDbvtProxy& proxy, btDispatcher* dispatcher);

    // The same for many proxies at once (a scene's unload). When they are all the tree holds,
    // the tree is freed whole and their pairs are dropped in one pass over the pair cache,
    // where one by one each leaf's removal refits the nodes above it and each proxy walks the
    // pair cache; otherwise they leave one by one. The proxies are not touched in the first
    // case: their storage goes with them.
    void RemoveMany(const std::vector<btDbvtProxy*>& proxies, btDispatcher* dispatcher);

    static bool Holds(const btBroadphaseProxy& proxy) {
        return static_cast<const btDbvtProxy&>(proxy).stage == btDbvtBroadphase::STAGECOUNT;
    }

private:
    struct Leaf {
        std::uint32_t code; // the step of its centre along a space-filling curve
        btDbvtNode* node;
        btDbvtVolume volume; // the node's, kept here to be read in order
    };
    btDbvt& Tree() { return broadphase_.m_sets[btDbvtBroadphase::FIXED_SET]; }
    btDbvt& Moving() { return broadphase_.m_sets[btDbvtBroadphase::DYNAMIC_SET]; }
    btDbvtProxy* MakeProxy(const Item& item, int group, int mask, int id);
    static void SortAlongCurve(std::vector<Leaf>& leaves);
    btDbvtNode* Build(Leaf* first, Leaf* last, btDbvtNode* parent, btDbvtVolume& volume);
    btDbvtNode* TakeNode();
    void FindPairs(const btDbvtNode* leaf);

    btDbvtBroadphase& broadphase_;
    std::vector<btDbvtNode*> spare_; // inner nodes of a tree being rebuilt
};

} // namespace Engine
