#include "engine/physics/RestingTree.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <algorithm>
#include <new>

namespace Engine {

namespace {

// Adds the pairs of overlapping leaves, as the broadphase's own collider does (the filter
// decides, in the pair cache).
struct PairFinder final : btDbvt::ICollide {
    explicit PairFinder(btDbvtBroadphase& b) : broadphase(b) {}
    void Process(const btDbvtNode* a, const btDbvtNode* b) override {
        if (a != b) {
            broadphase.m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(a->data),
                                                       static_cast<btDbvtProxy*>(b->data));
            ++broadphase.m_newpairs;
        }
    }
    btDbvtBroadphase& broadphase;
};

// The broadphase lists its proxies by stage, linked through the proxies; destroyProxy takes a
// proxy off the list its stage names, so a resting proxy must be on the resting one.
void ListAsResting(btDbvtBroadphase& broadphase, btDbvtProxy& proxy) {
    btDbvtProxy*& head = broadphase.m_stageRoots[btDbvtBroadphase::STAGECOUNT];
    proxy.links[0] = nullptr;
    proxy.links[1] = head;
    if (head != nullptr) {
        head->links[0] = &proxy;
    }
    head = &proxy;
}

} // namespace

RestingTree::RestingTree(btDbvtBroadphase& broadphase) : broadphase_(broadphase) {}

btDbvtProxy* RestingTree::MakeProxy(const Item& item, int group, int mask) {
    // As the broadphase makes its own, so that destroyProxy frees it.
    auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16))
        btDbvtProxy(item.lo, item.hi, item.object, group, mask);
    proxy->stage = btDbvtBroadphase::STAGECOUNT;
    proxy->m_uniqueId = ++broadphase_.m_gid;
    ListAsResting(broadphase_, *proxy);
    item.object->setBroadphaseHandle(proxy);
    return proxy;
}

void RestingTree::Add(const std::vector<Item>& items, int group, int mask) {
    if (items.empty()) {
        return;
    }
    btDbvt& tree = Tree();
    if (items.size() * 4 < static_cast<std::size_t>(tree.m_leaves)) {
        for (const Item& item : items) {
            btDbvtProxy* proxy = MakeProxy(item, group, mask);
            proxy->leaf = tree.insert(btDbvtVolume::FromMM(item.lo, item.hi), proxy);
            FindPairs(proxy->leaf);
        }
        return;
    }
    std::vector<Leaf> leaves;
    leaves.reserve(static_cast<std::size_t>(tree.m_leaves) + items.size());
    // The tree's leaves stay; its inner nodes are taken apart for the new tree.
    if (tree.m_root != nullptr) {
        std::vector<btDbvtNode*> stack{tree.m_root};
        while (!stack.empty()) {
            btDbvtNode* node = stack.back();
            stack.pop_back();
            if (node->isleaf()) {
                const btVector3 c = node->volume.Center();
                leaves.push_back({{c.x(), c.y(), c.z()},
                                  static_cast<btDbvtProxy*>(node->data)->m_uniqueId,
                                  node});
            } else {
                stack.push_back(node->childs[0]);
                stack.push_back(node->childs[1]);
                spare_.push_back(node);
            }
        }
    }
    const std::size_t first = leaves.size();
    for (const Item& item : items) {
        btDbvtProxy* proxy = MakeProxy(item, group, mask);
        btDbvtNode* node = TakeNode();
        node->volume = btDbvtVolume::FromMM(item.lo, item.hi);
        node->data = proxy;
        node->childs[1] = nullptr;
        proxy->leaf = node;
        const btVector3 c = node->volume.Center();
        leaves.push_back({{c.x(), c.y(), c.z()}, proxy->m_uniqueId, node});
    }
    // Rebuilding reorders `leaves`; the new ones are found by their proxies afterwards.
    std::vector<btDbvtNode*> added;
    added.reserve(items.size());
    for (std::size_t i = first; i < leaves.size(); ++i) {
        added.push_back(leaves[i].node);
    }
    tree.m_leaves = static_cast<int>(leaves.size());
    Rebuild(leaves);
    for (const btDbvtNode* leaf : added) {
        FindPairs(leaf);
    }
}

void RestingTree::Rebuild(std::vector<Leaf>& leaves) {
    Tree().m_root = Build(leaves.data(), leaves.data() + leaves.size(), nullptr);
    for (btDbvtNode* node : spare_) {
        btAlignedFree(node);
    }
    spare_.clear();
}

// Splits at the median along the longest side of the leaves' centres, down to single leaves:
// a balanced tree whatever order the leaves came in (a level laid out along its path, say).
// Ties are broken by the proxies' numbers, so the same leaves give the same tree everywhere.
btDbvtNode* RestingTree::Build(Leaf* first, Leaf* last, btDbvtNode* parent) {
    if (last - first == 1) {
        first->node->parent = parent;
        return first->node;
    }
    btScalar lo[3] = {first->center[0], first->center[1], first->center[2]};
    btScalar hi[3] = {lo[0], lo[1], lo[2]};
    for (const Leaf* l = first + 1; l != last; ++l) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], l->center[a]);
            hi[a] = std::max(hi[a], l->center[a]);
        }
    }
    int axis = 0;
    for (int a = 1; a < 3; ++a) {
        if (hi[a] - lo[a] > hi[axis] - lo[axis]) {
            axis = a;
        }
    }
    Leaf* mid = first + (last - first) / 2;
    std::nth_element(first, mid, last, [axis](const Leaf& x, const Leaf& y) {
        return x.center[axis] != y.center[axis] ? x.center[axis] < y.center[axis] : x.id < y.id;
    });
    btDbvtNode* node = TakeNode();
    node->parent = parent;
    node->childs[0] = Build(first, mid, node);
    node->childs[1] = Build(mid, last, node);
    Merge(node->childs[0]->volume, node->childs[1]->volume, node->volume);
    return node;
}

btDbvtNode* RestingTree::TakeNode() {
    if (!spare_.empty()) {
        btDbvtNode* node = spare_.back();
        spare_.pop_back();
        return node;
    }
    // As the tree makes its own, so that its removals free it.
    return new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode();
}

void RestingTree::Move(btDbvtProxy& proxy, const btVector3& lo, const btVector3& hi) {
    btDbvtVolume volume = btDbvtVolume::FromMM(lo, hi);
    // Out and back in, reusing the tree's spare node: nothing is allocated.
    Tree().update(proxy.leaf, volume);
    proxy.m_aabbMin = lo;
    proxy.m_aabbMax = hi;
    FindPairs(proxy.leaf);
    broadphase_.m_needcleanup = true; // pairs it left are dropped by the broadphase's sweep
}

void RestingTree::FindPairs(const btDbvtNode* leaf) {
    btDbvt& moving = Moving();
    if (moving.m_root != nullptr) {
        PairFinder finder(broadphase_);
        moving.collideTTpersistentStack(moving.m_root, leaf, finder);
    }
}

} // namespace Engine
