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
#include <cstddef>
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

    // Makes a proxy in the resting tree for each item and gives it to its object: Begin,
    // Stage for each, Commit.
    void Add(const std::vector<Item>& items, int group, int mask);

    // A batch in three calls, so that whoever makes the items can hand each over while its
    // memory is at hand (a large level's colliders do not fit the processor's caches, and a
    // second pass over them would wait for memory again). Begin is given at least as many as
    // will be staged: a batch of at least a quarter of the tree's size rebuilds the tree in one
    // pass at Commit (see Build); a smaller one is inserted leaf by leaf. Stage makes the
    // item's proxy and gives it to its object at once; the proxy is in the tree, and meets the
    // moving proxies, from Commit on. Nothing else may use the tree in between.
    void Begin(std::size_t most);
    void Stage(const Item& item, int group, int mask);
    void Commit();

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
        btDbvtVolume volume;
        btDbvtNode* node;   // made at once in a rebuild; by Bullet's insert otherwise
        btDbvtProxy* proxy; // for the leaf-by-leaf insert
    };
    btDbvt& Tree() { return broadphase_.m_sets[btDbvtBroadphase::FIXED_SET]; }
    btDbvt& Moving() { return broadphase_.m_sets[btDbvtBroadphase::DYNAMIC_SET]; }
    void TakeApart();
    void SortAlongCurve();
    btDbvtNode* Build(const std::uint64_t* first, const std::uint64_t* last, btDbvtNode* parent,
                      btDbvtVolume& volume);
    btDbvtNode* TakeNode();
    void FindPairs(const btDbvtNode* leaf);

    btDbvtBroadphase& broadphase_;
    bool rebuild_ = false;    // this batch's way in
    bool takenApart_ = false; // the tree's leaves are in leaves_, its inner nodes spare
    // The batch (and in a rebuild the tree's own leaves) and the keys that sort it, kept for
    // the next batch, as the world keeps its entries' blocks for the next level.
    std::vector<Leaf> leaves_;
    std::vector<std::uint64_t> keys_, otherKeys_;
    std::vector<btDbvtNode*> spare_; // inner nodes of a tree being rebuilt
    const std::uint64_t* buildEnd_ = nullptr;
    static constexpr std::ptrdiff_t kAhead = 8;
};

} // namespace Engine
