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

void RestingTree::Add(const std::vector<Item>& items, int group, int mask) {
    Begin(items.size());
    for (const Item& item : items) {
        Stage(item, group, mask);
    }
    Commit();
}

void RestingTree::Begin(std::size_t most) {
    const auto inTree = static_cast<std::size_t>(Tree().m_leaves);
    rebuild_ = most * 4 >= inTree;
    leaves_.clear();
    leaves_.reserve(rebuild_ ? inTree + most : most);
}

void RestingTree::Stage(const Item& item, int group, int mask) {
    if (rebuild_ && !takenApart_) {
        TakeApart();
    }
    auto* proxy = new (item.storage) btDbvtProxy(item.lo, item.hi, item.object, group, mask);
    proxy->stage = btDbvtBroadphase::STAGECOUNT;
    // Numbered in the order staged, as the broadphase would number them.
    proxy->m_uniqueId = ++broadphase_.m_gid;
    ListAsResting(broadphase_, *proxy);
    item.object->setBroadphaseHandle(proxy);
    Leaf leaf{btDbvtVolume::FromMM(item.lo, item.hi), nullptr, proxy};
    if (rebuild_) {
        btDbvtNode* node = TakeNode();
        node->volume = leaf.volume;
        node->data = proxy;
        node->childs[1] = nullptr;
        proxy->leaf = node;
        leaf.node = node;
    }
    leaves_.push_back(leaf);
}

// The tree's leaves stay; its inner nodes are taken apart for the new tree (the leaves staged
// next reuse them first).
void RestingTree::TakeApart() {
    takenApart_ = true;
    btDbvt& tree = Tree();
    if (tree.m_root == nullptr) {
        return;
    }
    std::vector<btDbvtNode*> stack{tree.m_root};
    while (!stack.empty()) {
        btDbvtNode* node = stack.back();
        stack.pop_back();
        if (node->isleaf()) {
            leaves_.push_back({node->volume, node, static_cast<btDbvtProxy*>(node->data)});
        } else {
            stack.push_back(node->childs[0]);
            stack.push_back(node->childs[1]);
            spare_.push_back(node);
        }
    }
    tree.m_root = nullptr;
}

void RestingTree::Commit() {
    btDbvt& tree = Tree();
    if (!rebuild_) {
        // Bullet's tree degenerates into a list when leaves arrive one by one sorted along a
        // line (a level laid out along its path): they go in shuffled.
        SeededShuffle(leaves_, 0x5EED5EEDull + leaves_.size());
        for (const Leaf& l : leaves_) {
            l.proxy->leaf = tree.insert(l.volume, l.proxy);
            FindPairs(l.proxy->leaf);
        }
        leaves_.clear();
        return;
    }
    if (!takenApart_) {
        return; // nothing staged
    }
    takenApart_ = false;
    SortAlongCurve();
    tree.m_leaves = static_cast<int>(keys_.size());
    buildEnd_ = keys_.data() + keys_.size();
    btDbvtVolume all;
    tree.m_root = Build(keys_.data(), buildEnd_, nullptr, all);
    for (btDbvtNode* node : spare_) {
        btAlignedFree(node);
    }
    spare_.clear();
    leaves_.clear();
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
// every run and every platform. What is sorted is each leaf's step and place, eight bytes
// (a level's leaves are 48 bytes each, too many to move around in the caches).
void RestingTree::SortAlongCurve() {
    btVector3 lo = leaves_.front().volume.Center();
    btVector3 hi = lo;
    for (const Leaf& l : leaves_) {
        lo.setMin(l.volume.Center());
        hi.setMax(l.volume.Center());
    }
    const btVector3 size = hi - lo;
    keys_.resize(leaves_.size());
    for (std::size_t i = 0; i < leaves_.size(); ++i) {
        const btVector3 c = leaves_[i].volume.Center() - lo;
        std::uint64_t code = 0;
        for (int a = 0; a < 3; ++a) {
            const btScalar t = size[a] > 0 ? c[a] / size[a] : 0;
            code |= std::uint64_t{Spread(
                        static_cast<std::uint32_t>(std::clamp<btScalar>(t * 1023, 0, 1023)))}
                    << a;
        }
        keys_[i] = code << 32 | i;
    }
    // The 30 bits of the step, ten at a time, least significant first; each pass is stable.
    constexpr int kBits = 10;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    otherKeys_.resize(keys_.size());
    std::size_t count[kBuckets + 1];
    for (int shift = 32; shift < 32 + 3 * kBits; shift += kBits) {
        std::fill(std::begin(count), std::end(count), 0);
        for (const std::uint64_t k : keys_) {
            ++count[((k >> shift) & (kBuckets - 1)) + 1];
        }
        for (std::size_t i = 0; i < kBuckets; ++i) {
            count[i + 1] += count[i];
        }
        for (const std::uint64_t k : keys_) {
            otherKeys_[count[(k >> shift) & (kBuckets - 1)]++] = k;
        }
        keys_.swap(otherKeys_);
    }
}

// Halves the sorted run down to single leaves; the volumes come from the batch's list, not
// from the leaves' nodes, which lie all over memory. Each leaf's entry in the list and its
// node are asked for a few leaves ahead, as its parent is written in the node.
btDbvtNode* RestingTree::Build(const std::uint64_t* first, const std::uint64_t* last,
                               btDbvtNode* parent, btDbvtVolume& volume) {
    if (last - first == 1) {
        if (buildEnd_ - first > kAhead) {
            const Leaf& ahead = leaves_[first[kAhead] & 0xffffffffu];
            __builtin_prefetch(&ahead);
            __builtin_prefetch(ahead.node, 1);
        }
        const Leaf& leaf = leaves_[*first & 0xffffffffu];
        leaf.node->parent = parent;
        volume = leaf.volume;
        return leaf.node;
    }
    const std::uint64_t* mid = first + (last - first) / 2;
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
