#include "engine/physics/RestingTree.h"

#include "engine/physics/SeededShuffle.h"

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

// The broadphase lists its proxies by stage, linked through the proxies; the resting ones are
// on the list of the last stage.
void ListAsResting(btDbvtBroadphase& broadphase, btDbvtProxy& proxy) {
    btDbvtProxy*& head = broadphase.m_stageRoots[btDbvtBroadphase::STAGECOUNT];
    proxy.links[0] = nullptr;
    proxy.links[1] = head;
    if (head != nullptr) {
        head->links[0] = &proxy;
    }
    head = &proxy;
}
void Unlist(btDbvtBroadphase& broadphase, btDbvtProxy& proxy) {
    if (proxy.links[0] != nullptr) {
        proxy.links[0]->links[1] = proxy.links[1];
    } else {
        broadphase.m_stageRoots[btDbvtBroadphase::STAGECOUNT] = proxy.links[1];
    }
    if (proxy.links[1] != nullptr) {
        proxy.links[1]->links[0] = proxy.links[0];
    }
}

} // namespace

RestingTree::RestingTree(btDbvtBroadphase& broadphase) : broadphase_(broadphase) {}

btDbvtProxy* RestingTree::MakeProxy(const Item& item, int group, int mask, int id) {
    auto* proxy = new (item.storage) btDbvtProxy(item.lo, item.hi, item.object, group, mask);
    proxy->stage = btDbvtBroadphase::STAGECOUNT;
    proxy->m_uniqueId = id;
    ListAsResting(broadphase_, *proxy);
    item.object->setBroadphaseHandle(proxy);
    return proxy;
}

void RestingTree::Add(const std::vector<Item>& items, int group, int mask) {
    if (items.empty()) {
        return;
    }
    btDbvt& tree = Tree();
    // The proxies are numbered in the order of the items, as the broadphase would number them.
    const int base = broadphase_.m_gid;
    broadphase_.m_gid += static_cast<int>(items.size());
    if (items.size() * 4 < static_cast<std::size_t>(tree.m_leaves)) {
        // Bullet's tree degenerates into a list when leaves arrive one by one sorted along a
        // line (a level laid out along its path): they go in shuffled.
        std::vector<std::size_t> order(items.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        SeededShuffle(order, 0x5EED5EEDull + order.size());
        for (const std::size_t i : order) {
            const Item& item = items[i];
            btDbvtProxy* proxy = MakeProxy(item, group, mask, base + 1 + static_cast<int>(i));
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
                leaves.push_back({0, node, node->volume});
            } else {
                stack.push_back(node->childs[0]);
                stack.push_back(node->childs[1]);
                spare_.push_back(node);
            }
        }
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        btDbvtProxy* proxy = MakeProxy(item, group, mask, base + 1 + static_cast<int>(i));
        btDbvtNode* node = TakeNode();
        node->volume = btDbvtVolume::FromMM(item.lo, item.hi);
        node->data = proxy;
        node->childs[1] = nullptr;
        proxy->leaf = node;
        leaves.push_back({0, node, node->volume});
    }
    SortAlongCurve(leaves);
    tree.m_leaves = static_cast<int>(leaves.size());
    btDbvtVolume all;
    tree.m_root = Build(leaves.data(), leaves.data() + leaves.size(), nullptr, all);
    for (btDbvtNode* node : spare_) {
        btAlignedFree(node);
    }
    spare_.clear();
    // The moving proxies meet the new leaves in one walk of both trees; pairs they already
    // had with the old leaves are found again and kept as they are.
    btDbvt& moving = Moving();
    if (moving.m_root != nullptr) {
        PairFinder finder(broadphase_);
        moving.collideTTpersistentStack(moving.m_root, tree.m_root, finder);
    }
}

namespace {

// The bits of a 10-bit number spread out to every third bit.
std::uint32_t Spread(std::uint32_t v) {
    std::uint32_t x = v & 0x3ffu;
    x = (x | (x << 16)) & 0x30000ffu;
    x = (x | (x << 8)) & 0x300f00fu;
    x = (x | (x << 4)) & 0x30c30c3u;
    x = (x | (x << 2)) & 0x9249249u;
    return x;
}

} // namespace

// The leaves go in the order of a Morton curve through the box of their centres (1,024 steps a
// side), so that halving the sorted run (Build) gives a balanced tree whose subtrees are
// compact, whatever order the leaves came in, in a linear sort and a linear pass. The sort
// keeps the order leaves came in among equal steps, so the same leaves give the same tree on
// every run and every platform.
void RestingTree::SortAlongCurve(std::vector<Leaf>& leaves) {
    btVector3 lo = leaves.front().volume.Center();
    btVector3 hi = lo;
    for (const Leaf& l : leaves) {
        lo.setMin(l.volume.Center());
        hi.setMax(l.volume.Center());
    }
    const btVector3 size = hi - lo;
    for (Leaf& l : leaves) {
        const btVector3 c = l.volume.Center() - lo;
        std::uint32_t code = 0;
        for (int a = 0; a < 3; ++a) {
            const btScalar t = size[a] > 0 ? c[a] / size[a] : 0;
            code |= Spread(static_cast<std::uint32_t>(std::clamp<btScalar>(t * 1023, 0, 1023)))
                    << a;
        }
        l.code = code;
    }
    // Least significant byte first; each pass is stable.
    std::vector<Leaf> other(leaves.size());
    for (int shift = 0; shift < 32; shift += 8) {
        std::size_t count[257] = {};
        for (const Leaf& l : leaves) {
            ++count[((l.code >> shift) & 0xffu) + 1];
        }
        for (int i = 0; i < 256; ++i) {
            count[i + 1] += count[i];
        }
        for (const Leaf& l : leaves) {
            other[count[(l.code >> shift) & 0xffu]++] = l;
        }
        leaves.swap(other);
    }
}

// Halves the run down to single leaves; the volumes come from the run, not from the leaves'
// nodes, which lie all over memory.
btDbvtNode* RestingTree::Build(Leaf* first, Leaf* last, btDbvtNode* parent, btDbvtVolume& volume) {
    if (last - first == 1) {
        first->node->parent = parent;
        volume = first->volume;
        return first->node;
    }
    Leaf* mid = first + (last - first) / 2;
    btDbvtNode* node = TakeNode();
    node->parent = parent;
    btDbvtVolume a, b;
    node->childs[0] = Build(first, mid, node, a);
    node->childs[1] = Build(mid, last, node, b);
    Merge(a, b, node->volume);
    volume = node->volume;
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

void RestingTree::Remove(btDbvtProxy& proxy, btDispatcher* dispatcher) {
    Tree().remove(proxy.leaf);
    Unlist(broadphase_, proxy);
    // Each pair is cleaned (its algorithm and manifold freed) as it goes.
    broadphase_.m_paircache->removeOverlappingPairsContainingProxy(&proxy, dispatcher);
    broadphase_.m_needcleanup = true;
    proxy.leaf = nullptr;
}

void RestingTree::RemoveMany(const std::vector<btDbvtProxy*>& proxies, btDispatcher* dispatcher) {
    btDbvt& tree = Tree();
    if (proxies.empty()) {
        return;
    }
    if (static_cast<int>(proxies.size()) != tree.m_leaves) {
        for (btDbvtProxy* proxy : proxies) {
            Remove(*proxy, dispatcher);
        }
        return;
    }
    // Every proxy of the resting stage is in the tree (Bullet lists the proxies it moves into
    // this tree on that stage too), so the tree holding these alone, a pair with a resting
    // proxy is a pair of one of them.
    struct WithResting final : btOverlapCallback {
        bool processOverlap(btBroadphasePair& pair) override {
            return Holds(*pair.m_pProxy0) || Holds(*pair.m_pProxy1);
        }
    } withResting;
    broadphase_.m_paircache->processAllOverlappingPairs(&withResting, dispatcher);
    tree.clear();
    tree.m_leaves = 0;
    broadphase_.m_stageRoots[btDbvtBroadphase::STAGECOUNT] = nullptr;
    broadphase_.m_needcleanup = true;
}

void RestingTree::FindPairs(const btDbvtNode* leaf) {
    btDbvt& moving = Moving();
    if (moving.m_root != nullptr) {
        PairFinder finder(broadphase_);
        moving.collideTTpersistentStack(moving.m_root, leaf, finder);
    }
}

} // namespace Engine
