#pragma once

// The physics world's own state, shared by the files that each do one of its jobs:
// PhysicsEntries.cpp (colliders entering and leaving Bullet's world, their shapes and
// placement), PhysicsBodies.cpp (which colliders a rigid body carries), PhysicsSync.cpp (the
// step: following the scene and writing back), PhysicsContacts.cpp (which pairs touch, and the
// calls that report it), PhysicsJoints.cpp and PhysicsQueries.cpp (casts). Static colliders'
// proxies are kept by RestingTree. Nothing outside engine/physics includes this.

#include "engine/core/Prefetch.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactReport.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RestingTree.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace Engine {

class Transform;
class Joint;

// Fixed-size records in blocks kept while the pool lives: records made one after another lie
// side by side, a level's leave without a heap block each, and the next level reuses the
// blocks. Freed records are chained through their own storage, so releasing one in a frame
// allocates nothing, and making one takes constant time however many there are.
template <class T, std::size_t PerBlock = 64> class BlockPool {
public:
    BlockPool() = default;
    ~BlockPool() = default; // every record is released first
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    T* Make() {
        void* at = nullptr;
        if (free_ != nullptr) {
            at = free_;
            free_ = free_->next;
        } else {
            if (used_ == blocks_.size() * PerBlock) {
                blocks_.push_back(std::make_unique<Slot[]>(PerBlock));
            }
            at = &blocks_[used_ / PerBlock][used_ % PerBlock];
            ++used_;
            // The next record made is the next slot, and a level makes many in a row with
            // other work between them: it is asked for now, so that making it does not wait
            // for memory (a large level's records do not stay in the caches between loads).
            if (used_ % PerBlock != 0) {
                PrefetchForWrite(&blocks_[used_ / PerBlock][used_ % PerBlock]);
            }
        }
        ++live_;
        // Default-initialised: the fields are set by their initialisers, and storage for
        // objects built in place later is not cleared first (a large level's records are
        // many cache lines each, and clearing them costs as much as what fills them).
        return ::new (at) T;
    }
    void Release(T* t) {
        t->~T();
        --live_;
        if (live_ == 0) {
            // All gone (a level unloaded): the next ones are made in order from the start.
            free_ = nullptr;
            used_ = 0;
            return;
        }
        free_ = ::new (static_cast<void*>(t)) Free{free_};
    }

private:
    struct Free {
        Free* next;
    };
    struct Slot {
        alignas(T) unsigned char bytes[std::max(sizeof(T), sizeof(Free))];
    };
    std::vector<std::unique_ptr<Slot[]>> blocks_;
    Free* free_ = nullptr;
    std::size_t used_ = 0; // slots handed out from the blocks in order
    std::size_t live_ = 0;
};

// One object of a class derived from Base, kept inside its owner rather than in a heap block
// of its own.
template <class Base, std::size_t Size> class InPlace {
public:
    InPlace() = default;
    ~InPlace() { reset(); }
    InPlace(const InPlace&) = delete;
    InPlace& operator=(const InPlace&) = delete;

    template <class T, class... Args> T& emplace(Args&&... args) {
        static_assert(std::is_base_of_v<Base, T> && sizeof(T) <= Size && alignof(T) <= 16);
        reset();
        T* made = ::new (static_cast<void*>(bytes_)) T(std::forward<Args>(args)...);
        ptr_ = made;
        return *made;
    }
    void reset() {
        if (ptr_ != nullptr) {
            ptr_->~Base();
            ptr_ = nullptr;
        }
    }
    Base* get() const { return ptr_; }
    Base* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

private:
    alignas(16) unsigned char bytes_[Size];
    Base* ptr_ = nullptr;
};

struct PhysicsWorld::Impl {
    struct Body;

    // One Bullet collision object: a collider without a rigid body (static), the collider
    // that carries a rigid body (the driver, a btRigidBody), or another collider of a rigid
    // body, which follows its own transform like a kinematic object (a follower). A rigid
    // body whose object has no solid collider of its own gets a driver without a shape.
    struct Entry {
        // Leaving: a static collider gone during a scene's unload, still in the resting tree
        // and on the statics list until the unload ends (see EndUnload).
        enum class List { None, Pending, Statics, Movers, Leaving };

        Collider* collider = nullptr;
        Body* body = nullptr;
        bool drives = false;
        bool trigger = false;
        std::uint64_t serial = 0;
        Transform* transform = nullptr;
        std::uint64_t stamp = 0;
        std::uint64_t movedInStep = 0; // a static collider's last step that moved it
        glm::vec3 scale{1.0f};
        Collider::Shape shapeDesc;
        glm::vec3 center{0.0f};
        static constexpr std::size_t kShapeBytes =
            std::max({sizeof(btBoxShape), sizeof(btSphereShape), sizeof(btCapsuleShape),
                      sizeof(btEmptyShape)});
        InPlace<btCollisionShape, kShapeBytes> shape;
        // A static collider's or a follower's object, and a static collider's proxy (made by
        // RestingTree), live here; a driver's rigid body on the heap.
        InPlace<btCollisionObject, sizeof(btCollisionObject)> own;
        alignas(16) unsigned char proxy[sizeof(btDbvtProxy)];
        std::unique_ptr<btRigidBody> rigidOwned;
        btCollisionObject* object = nullptr; // own's, or the rigid body
        btRigidBody* rigid = nullptr;
        List list = List::None;
        std::size_t slot = 0;
        std::size_t index = 0;

        bool Kinematic() const;
        bool Dynamic() const { return drives && !Kinematic(); }
        bool InWorld() const { return list == List::Statics || list == List::Movers; }
        SceneObject& Party() const;
    };

    struct Body {
        Rigidbody* rb = nullptr;
        Entry* driver = nullptr;
        std::vector<Collider*> colliders;
        std::size_t index = 0;
    };

    struct Filter final : btOverlapFilterCallback {
        const Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            const Entry* a = EntryOf(p0);
            const Entry* b = EntryOf(p1);
            return a != nullptr && b != nullptr && impl->MayPair(*a, *b);
        }
    };

    // A pair of colliders in contact (or overlapping, for triggers), by creation order.
    struct Touch {
        std::uint64_t lo = 0, hi = 0;
        // This touch's number, from its begin to its end (ContactReport::id).
        std::uint64_t id = 0;
        bool trigger = false;
        Ref<Collider> a, b;
        Ref<SceneObject> partyA, partyB;
    };
    // A pair with contact points after this step.
    struct Current {
        std::uint64_t lo = 0, hi = 0;
        Entry* a = nullptr; // the lower serial
        Entry* b = nullptr;
        const btPersistentManifold* manifold = nullptr;
        bool swapped = false; // the lower serial is the manifold's second body
    };
    // Contact points as seen from the lower-serial collider.
    struct RawPoint {
        glm::vec3 onA{0.0f}, onB{0.0f};
        glm::vec3 normalTowardsA{0.0f};
        float separation = 0;
    };
    struct Event {
        enum class Kind { ContactEnd, ContactBegin, TriggerEnter };
        Kind kind = Kind::ContactBegin;
        Touch pair;
        std::size_t first = 0, count = 0;
    };

    explicit Impl(PhysicsSettings s);
    ~Impl();
    static btDefaultCollisionConstructionInfo ContactPools();
    void ReserveContacts(int n);
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // A zero scale would give shapes without volume, which Bullet cannot sweep or collide.
    static constexpr float kMinExtent = 1e-4f;

    static Entry* EntryOf(const btBroadphaseProxy* proxy) {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return object ? static_cast<Entry*>(object->getUserPointer()) : nullptr;
    }
    static Entry* EntryOf(const btCollisionObject* object) {
        return object ? static_cast<Entry*>(object->getUserPointer()) : nullptr;
    }

    // ---- entries (PhysicsEntries.cpp) ----
    Entry& NewEntry(Collider* collider, Body* body, bool drives);
    void DestroyEntry(Entry* e);
    static void AddTo(std::vector<Entry*>& list, Entry& e, Entry::List which);
    static void RemoveFrom(std::vector<Entry*>& list, Entry& e);
    void RemoveFromWorld(Entry& e);

    // ---- a scene's unload (PhysicsEntries.cpp) ----
    // While a scene goes, the static colliders that leave keep their entries and their place in
    // Bullet's tree, without a collider, so that no pair, contact or cast sees them (Retire);
    // when the unload ends they leave the tree together, which frees it whole when nothing else
    // is in it, and their entries go in the order they left.
    void BeginUnload() { ++unloading; }
    void EndUnload();
    void Retire(Entry& e);
    // Takes the leaving entries off a list of entries, keeping the others' order; `Place` is
    // where an entry keeps its position in that list.
    template <std::size_t Entry::*Place> void SweepLeaving(std::vector<Entry*>& list) const;

    // ---- shapes and placement (PhysicsEntries.cpp) ----
    static glm::vec3 Extent(glm::vec3 scale);
    static void ResizeShape(Entry& e);
    static void MakeShape(Entry& e);
    // The Bullet placement: the object's, moved by the collider's centre.
    static btTransform PoseOf(const Entry& e);
    // Reads the transform again; true when the scale changed the shape.
    bool ReadPlacement(Entry& e);
    void UpdateMassProperties(Entry& e);
    void ApplyBodySettings(Entry& e, bool wasKinematic);
    void Build(Entry& e);
    void Prepare(Entry& e);
    static void ProxyBounds(const Entry& e, btVector3& lo, btVector3& hi);
    void AddToWorld(Entry& e);
    void StageStatic(Entry& e);
    void AddToLists(Entry& e);
    void Insert(Entry& e);
    void FlushPending();

    // ---- rigid bodies (PhysicsBodies.cpp) ----
    Body* NearestBody(const SceneObject& from) const;
    static bool IsPrimaryCandidate(const Body& b, const Collider& c);
    // The collider that carries the body: the first solid one on the body's own object.
    static Collider* PrimaryOf(const Body& b);
    void RebuildBody(Body& b);
    void AttachCollider(Collider& c);
    void DetachCollider(Collider& c);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);

    // ---- the step ----
    void Step(float dt);
    // PhysicsSync.cpp
    void SyncFromScene();
    void WakeBodiesByMovedStatics();
    void MoveProxy(Entry& e);
    void KeepMovingProxies();
    void ApplyForces();
    void WriteBack();
    // PhysicsContacts.cpp
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                             const btDispatcherInfo& info);
    bool MayPair(const Entry& a, const Entry& b) const;
    bool Reportable(const Entry& a, const Entry& b) const;
    static void Fill(Touch& t, Entry& a, Entry& b);
    void CollectContacts();
    void EndPair(const Touch& pair);
    void Dispatch();
    // Calls the components of one side: the collider's object, and the object of its rigid
    // body when that is another one.
    void Deliver(const Event& ev, bool sideA);

    // ---- joints (PhysicsJoints.cpp) ----
    // A joint while it is registered. Its frames are kept relative to the two objects, so a
    // constraint rebuilt for a body's new Bullet object keeps the joint's first placement.
    struct JointRecord {
        Joint* joint = nullptr;
        std::unique_ptr<btTypedConstraint> constraint;
        btRigidBody* a = nullptr; // the constraint's bodies while it exists
        btRigidBody* b = nullptr;
        bool framed = false;
        btTransform frameOnA, frameOnB; // relative to each object's position and rotation
        bool reported = false;
        std::size_t index = 0;
    };
    void AddJoint(Joint& joint);
    void RemoveJoint(Joint& joint);
    // Builds the constraints whose bodies are in the world and not yet joined.
    void SyncJoints();
    // Takes down every constraint on `rigid` before Bullet's body goes.
    void ForgetRigid(const btRigidBody* rigid);
    void DropConstraint(JointRecord& j);
    btRigidBody* RigidOf(const Rigidbody* rb) const;
    void BuildConstraint(JointRecord& j, btRigidBody& a, btRigidBody& b);

    // ---- queries (PhysicsQueries.cpp) ----
    struct SweepCallback;
    bool SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, RaycastHit& hit,
                    float maxDistance, LayerMask mask, bool hitTriggers);

    PhysicsSettings settings;
    btDefaultCollisionConfiguration config{ContactPools()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    RestingTree resting{broadphase};
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    Filter filter;

    // The entries lie side by side, in the order they were made, and an unloaded level's
    // blocks are kept for the next one (SlabPool would give them back).
    BlockPool<Entry> entryPool;
    std::vector<Entry*> entries;
    std::vector<std::unique_ptr<Body>> bodies;
    std::vector<std::unique_ptr<JointRecord>> joints;
    std::vector<Entry*> pending, movers, statics;
    int unloading = 0; // unloads in progress (one may load and unload a scene)
    std::vector<Entry*> leaving;
    std::vector<btDbvtProxy*> leavingProxies;
    std::size_t staticsMoved = 0;
    std::uint64_t steps = 0;

    std::vector<Touch> touching, nextTouching;
    std::uint64_t lastTouchId = 0;
    std::vector<Current> current;
    std::vector<Event> ends, begins;
    std::vector<RawPoint> points;
    ContactReport report;
};

} // namespace Engine
