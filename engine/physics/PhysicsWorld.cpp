#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactEndListener.h"
#include "engine/physics/ContactReport.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Project.h"

#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace Engine {

namespace {

[[maybe_unused]] const bool kRegistered =
    RegisterSystemFactory([](Runtime& runtime) -> std::unique_ptr<System> {
        return std::make_unique<PhysicsWorld>(runtime);
    });

btVector3 ToBt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(glm::quat q) {
    return {q.x, q.y, q.z, q.w};
}
glm::quat ToGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

// A zero scale would give shapes without volume, which Bullet cannot sweep or collide.
constexpr float kMinExtent = 1e-4f;
// Casts longer than this are cut: Bullet's sweep needs finite end points.
constexpr float kMaxCastDistance = 1e5f;

// Bullet's capsule only resizes through local scaling, which scales its radius and half
// height by the same factor and so cannot follow a capsule given as total height; this one
// resizes its dimensions in place, so a collider whose object is scaled every step
// allocates nothing.
class CapsuleShape final : public btCapsuleShape {
public:
    explicit CapsuleShape(int axis) { m_upAxis = axis; }
    void Resize(btScalar radius, btScalar halfHeight) {
        m_implicitShapeDimensions.setValue(radius, radius, radius);
        m_implicitShapeDimensions[m_upAxis] = halfHeight;
        m_collisionMargin = radius;
    }
};

std::uint64_t SplitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

bool CanReceive(const SceneObject& object) {
    return object.ActiveInHierarchy() && !object.IsBeingDestroyed() && !object.IsBuilding();
}

} // namespace

struct PhysicsWorld::Impl {
    struct Body;

    // One Bullet collision object: a collider without a rigid body (static), the collider
    // that carries a rigid body (the driver, a btRigidBody), or another collider of a rigid
    // body, which follows its own transform like a kinematic object (a follower). A rigid
    // body whose object has no solid collider of its own gets a driver without a shape.
    struct Entry {
        enum class List { None, Pending, Statics, Movers };

        Collider* collider = nullptr;
        Body* body = nullptr;
        bool drives = false;
        bool trigger = false;
        std::uint64_t serial = 0;
        Transform* transform = nullptr;
        std::uint64_t stamp = 0;
        glm::vec3 scale{1.0f};
        Collider::Shape shapeDesc;
        glm::vec3 center{0.0f};
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btCollisionObject> object;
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

    explicit Impl(PhysicsSettings s) : settings(std::move(s)) {
        filter.impl = this;
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // Static objects sleep and are only updated when they move (see SyncStatics).
        world.setForceUpdateAllAabbs(false);
        world.setGravity(ToBt(settings.gravity));
        // Room for a busy level's contacts, so the first steps with contacts allocate
        // nothing either; the lists only grow past a new record of pairs.
        report.points.reserve(16);
        touching.reserve(64);
        nextTouching.reserve(64);
        current.reserve(64);
        begins.reserve(64);
        ends.reserve(64);
        points.reserve(256);
    }
    ~Impl() {
        while (!entries.empty()) {
            DestroyEntry(entries.back().get());
        }
    }

    static Entry* EntryOf(const btBroadphaseProxy* proxy) {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return object ? static_cast<Entry*>(object->getUserPointer()) : nullptr;
    }
    static Entry* EntryOf(const btCollisionObject* object) {
        return object ? static_cast<Entry*>(object->getUserPointer()) : nullptr;
    }

    bool MayPair(const Entry& a, const Entry& b) const {
        if (a.collider == nullptr || b.collider == nullptr) {
            return false;
        }
        if (a.body == nullptr && b.body == nullptr) {
            return false;
        }
        if (a.body != nullptr && a.body == b.body) {
            return false;
        }
        return settings.Collide(a.collider->GetSceneObject().Layer(),
                                b.collider->GetSceneObject().Layer());
    }

    // ---- entries ----

    Entry& NewEntry(Collider* collider, Body* body, bool drives) {
        auto owned = std::make_unique<Entry>();
        Entry& e = *owned;
        e.collider = collider;
        e.body = body;
        e.drives = drives;
        if (collider != nullptr) {
            e.trigger = collider->IsTrigger();
            e.serial = collider->InstanceId();
            e.transform = &collider->GetTransform();
            e.shapeDesc = collider->GetShape();
            e.center = collider->Center();
            collider->physicsEntry_ = &e;
        } else {
            e.serial = body->rb->InstanceId();
            e.transform = &body->rb->GetTransform();
        }
        if (drives) {
            body->driver = &e;
        }
        e.index = entries.size();
        entries.push_back(std::move(owned));
        AddTo(pending, e, Entry::List::Pending);
        return e;
    }

    void DestroyEntry(Entry* e) {
        if (e->InWorld()) {
            RemoveFromWorld(*e);
        }
        if (e->list == Entry::List::Pending) {
            RemoveFrom(pending, *e);
        }
        if (e->collider != nullptr && e->collider->physicsEntry_ == e) {
            e->collider->physicsEntry_ = nullptr;
        }
        if (e->body != nullptr && e->body->driver == e) {
            e->body->driver = nullptr;
        }
        const std::size_t i = e->index;
        entries[i] = std::move(entries.back());
        entries[i]->index = i;
        entries.pop_back();
    }

    static void AddTo(std::vector<Entry*>& list, Entry& e, Entry::List which) {
        e.list = which;
        e.slot = list.size();
        list.push_back(&e);
    }
    static void RemoveFrom(std::vector<Entry*>& list, Entry& e) {
        list[e.slot] = list.back();
        list[e.slot]->slot = e.slot;
        list.pop_back();
        e.list = Entry::List::None;
    }

    void RemoveFromWorld(Entry& e) {
        if (e.rigid != nullptr) {
            world.removeRigidBody(e.rigid);
        } else if (e.body != nullptr) {
            world.removeCollisionObject(e.object.get());
        } else if (btBroadphaseProxy* proxy = e.object->getBroadphaseHandle()) {
            broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &dispatcher);
            broadphase.destroyProxy(proxy, &dispatcher);
            e.object->setBroadphaseHandle(nullptr);
        }
        if (e.list == Entry::List::Statics) {
            statics.Remove(e);
        } else {
            RemoveFrom(movers, e);
        }
    }

    // ---- shapes and placement ----

    static glm::vec3 Extent(glm::vec3 scale) {
        return glm::max(glm::abs(scale), glm::vec3(kMinExtent));
    }

    static void ResizeShape(Entry& e) {
        if (e.collider == nullptr) {
            return;
        }
        const glm::vec3 s = Extent(e.scale);
        const Collider::Shape& d = e.shapeDesc;
        switch (d.kind) {
        case Collider::Kind::Box: {
            // A unit box scaled to size; Bullet keeps its margin inside the box, and small
            // boxes get a smaller one.
            auto* box = static_cast<btBoxShape*>(e.shape.get());
            const glm::vec3 size = glm::max(glm::abs(d.size) * s, glm::vec3(2 * kMinExtent));
            box->setLocalScaling(ToBt(size));
            box->setMargin(std::min<btScalar>(CONVEX_DISTANCE_MARGIN,
                                              0.1f * 0.5f * std::min({size.x, size.y, size.z})));
            break;
        }
        case Collider::Kind::Sphere: {
            const float r = std::max(std::abs(d.radius) * std::max({s.x, s.y, s.z}), kMinExtent);
            static_cast<btSphereShape*>(e.shape.get())->setUnscaledRadius(r);
            break;
        }
        case Collider::Kind::Capsule: {
            const int axis = std::clamp(d.axis, 0, 2);
            const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            const float r = std::max(std::abs(d.radius) * across, kMinExtent);
            const float total = std::abs(d.height) * s[axis];
            static_cast<CapsuleShape*>(e.shape.get())->Resize(r, std::max(0.0f, total * 0.5f - r));
            break;
        }
        }
    }

    static std::unique_ptr<btCollisionShape> MakeShape(const Entry& e) {
        if (e.collider == nullptr) {
            return std::make_unique<btEmptyShape>();
        }
        switch (e.shapeDesc.kind) {
        case Collider::Kind::Box:
            return std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
        case Collider::Kind::Sphere:
            return std::make_unique<btSphereShape>(0.5f);
        case Collider::Kind::Capsule:
            return std::make_unique<CapsuleShape>(std::clamp(e.shapeDesc.axis, 0, 2));
        }
        return nullptr;
    }

    // The Bullet placement: the object's, moved by the collider's centre.
    static btTransform PoseOf(const Entry& e) {
        const glm::vec3 p = e.transform->Position();
        const glm::quat q = e.transform->Rotation();
        return btTransform(ToBt(q), ToBt(p + q * (e.center * e.scale)));
    }

    // Reads the transform again; true when the scale changed the shape.
    bool ReadPlacement(Entry& e) {
        e.stamp = e.transform->ChangeStamp();
        const glm::vec3 scale = e.transform->LossyScale();
        bool resized = false;
        if (scale != e.scale) {
            e.scale = scale;
            ResizeShape(e);
            resized = true;
        }
        return resized;
    }

    void UpdateMassProperties(Entry& e) {
        Rigidbody& rb = *e.body->rb;
        btRigidBody& b = *e.rigid;
        if (e.Kinematic()) {
            b.setMassProps(0, btVector3(0, 0, 0));
            // A zero mass makes Bullet call the body static, and static bodies are put to
            // sleep and never tested against other sleepers: the kinematic flag alone is what
            // a body moved by the scene needs.
            b.setCollisionFlags(b.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
        } else {
            const btScalar mass = std::max(rb._mass, 1e-6f);
            btVector3 inertia(0, 0, 0);
            if (e.collider != nullptr) {
                e.shape->calculateLocalInertia(mass, inertia);
            } else {
                // A body with no shape of its own turns like a solid ball of unit size.
                inertia = btVector3(1, 1, 1) * (0.1f * mass);
            }
            b.setMassProps(mass, inertia);
        }
        b.updateInertiaTensor();
    }

    void ApplyBodySettings(Entry& e, bool wasKinematic) {
        Rigidbody& rb = *e.body->rb;
        btRigidBody& b = *e.rigid;
        const bool kinematic = rb._isKinematic;
        int flags = b.getCollisionFlags() &
                    ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
        if (kinematic) {
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        }
        b.setCollisionFlags(flags);
        UpdateMassProperties(e);
        // Drag as a rate per second: v' = v * exp(-drag * t), which Bullet's damping
        // (v' = v * (1 - d)^t) gives with d = 1 - exp(-drag).
        b.setDamping(1.0f - std::exp(-std::max(rb._drag, 0.0f)),
                     1.0f - std::exp(-std::max(rb._angularDrag, 0.0f)));
        const std::uint32_t c = rb._constraints;
        b.setLinearFactor(btVector3((c & FreezePositionX) ? 0 : 1, (c & FreezePositionY) ? 0 : 1,
                                    (c & FreezePositionZ) ? 0 : 1));
        b.setAngularFactor(btVector3((c & FreezeRotationX) ? 0 : 1, (c & FreezeRotationY) ? 0 : 1,
                                     (c & FreezeRotationZ) ? 0 : 1));
        if (kinematic || !rb._useGravity) {
            b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            b.setGravity(btVector3(0, 0, 0));
        } else {
            b.setFlags(b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            b.setGravity(world.getGravity());
        }
        if (kinematic) {
            b.forceActivationState(DISABLE_DEACTIVATION);
            b.setLinearVelocity(btVector3(0, 0, 0));
            b.setAngularVelocity(btVector3(0, 0, 0));
        } else {
            b.forceActivationState(ACTIVE_TAG);
            b.setDeactivationTime(0);
            if (wasKinematic && !rb.velocitySet_) {
                // A body let go by the scene starts at rest.
                rb.velocity_ = glm::vec3(0.0f);
                rb.angularVelocity_ = glm::vec3(0.0f);
            }
            b.setLinearVelocity(ToBt(rb.velocity_) * b.getLinearFactor());
            b.setAngularVelocity(ToBt(rb.angularVelocity_) * b.getAngularFactor());
            rb.velocitySet_ = false;
        }
    }

    void Build(Entry& e) {
        e.scale = e.transform->LossyScale();
        e.stamp = e.transform->ChangeStamp();
        e.shape = MakeShape(e);
        ResizeShape(e);
        const btTransform pose = PoseOf(e);
        if (e.drives) {
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, e.shape.get());
            auto rigid = std::make_unique<btRigidBody>(info);
            e.rigid = rigid.get();
            e.object = std::move(rigid);
            e.rigid->setWorldTransform(pose);
            e.rigid->setInterpolationWorldTransform(pose);
            ApplyBodySettings(e, e.Kinematic());
        } else {
            e.object = std::make_unique<btCollisionObject>();
            e.object->setCollisionShape(e.shape.get());
            e.object->setWorldTransform(pose);
            e.object->setInterpolationWorldTransform(pose);
            int flags = e.body != nullptr ? btCollisionObject::CF_KINEMATIC_OBJECT
                                          : btCollisionObject::CF_STATIC_OBJECT;
            if (e.trigger) {
                flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            }
            e.object->setCollisionFlags(flags);
            if (e.body != nullptr) {
                // Followers move with their body every step; two sleeping objects are never
                // tested against each other, and statics sleep.
                e.object->forceActivationState(DISABLE_DEACTIVATION);
            } else {
                e.object->forceActivationState(ISLAND_SLEEPING);
            }
        }
        e.object->setUserPointer(&e);
    }

    void Prepare(Entry& e) {
        if (!e.object) {
            Build(e);
        } else {
            ReadPlacement(e);
            e.object->setWorldTransform(PoseOf(e));
            e.object->setInterpolationWorldTransform(PoseOf(e));
        }
    }

    void AddToWorld(Entry& e) {
        constexpr int group = btBroadphaseProxy::DefaultFilter;
        constexpr int mask = btBroadphaseProxy::AllFilter;
        if (e.rigid != nullptr) {
            world.addRigidBody(e.rigid, group, mask);
            e.rigid->forceActivationState(e.Kinematic() ? DISABLE_DEACTIVATION : ACTIVE_TAG);
        } else if (e.body != nullptr) {
            world.addCollisionObject(e.object.get(), group, mask);
        } else {
            // Static colliders live in the broadphase only. Bullet walks every object of its
            // world several times a step (bounding boxes, islands, kinematic state), sleeping
            // ones included; the broadphase, the narrowphase and the queries need nothing
            // but the proxy. So a static collider that stays put costs Bullet nothing.
            btVector3 lo, hi;
            e.shape->getAabb(e.object->getWorldTransform(), lo, hi);
            const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold,
                                   gContactBreakingThreshold);
            e.object->setBroadphaseHandle(
                broadphase.createProxy(lo - margin, hi + margin, e.shape->getShapeType(),
                                       e.object.get(), group, mask, &dispatcher));
        }
    }

    void AddToLists(Entry& e) {
        if (e.body != nullptr) {
            AddTo(movers, e, Entry::List::Movers);
        } else {
            statics.Add(e);
        }
    }

    void Insert(Entry& e) {
        Prepare(e);
        AddToWorld(e);
        AddToLists(e);
    }

    // Entries are built and listed in creation order, so the per-step check of the static
    // ones walks their transforms in the order they were made. They enter the broadphase
    // in a shuffled order: Bullet's bounding-volume tree
    // degenerates into a list when leaves arrive sorted along a line (a level laid out along
    // its path), which makes loading quadratic. The shuffle is seeded the same way every
    // time, so runs stay repeatable.
    void FlushPending() {
        if (pending.empty()) {
            return;
        }
        std::vector<Entry*> batch;
        batch.swap(pending);
        std::sort(batch.begin(), batch.end(),
                  [](const Entry* a, const Entry* b) { return a->serial < b->serial; });
        for (Entry* e : batch) {
            e->list = Entry::List::None;
            Prepare(*e);
            AddToLists(*e);
        }
        std::uint64_t state = 0x5EED5EEDull + batch.size();
        for (std::size_t i = batch.size(); i > 1; --i) {
            const std::size_t j = static_cast<std::size_t>(SplitMix(state) % i);
            std::swap(batch[i - 1], batch[j]);
        }
        for (Entry* e : batch) {
            AddToWorld(*e);
        }
        batch.clear();
        if (pending.empty()) {
            pending.swap(batch); // keep the capacity
        }
    }

    // ---- rigid bodies ----

    Body* NearestBody(const SceneObject& from) const {
        for (const SceneObject* o = &from; o != nullptr; o = o->Parent()) {
            for (const auto& c : o->Components()) {
                if (auto* rb = dynamic_cast<Rigidbody*>(c.get());
                    rb != nullptr && rb->physicsBody_ != nullptr) {
                    return static_cast<Body*>(rb->physicsBody_);
                }
            }
        }
        return nullptr;
    }

    static bool IsPrimaryCandidate(const Body& b, const Collider& c) {
        return !c.IsTrigger() && &c.GetSceneObject() == &b.rb->GetSceneObject();
    }

    // The collider that carries the body: the first solid one on the body's own object.
    static Collider* PrimaryOf(const Body& b) {
        Collider* best = nullptr;
        for (Collider* c : b.colliders) {
            if (IsPrimaryCandidate(b, *c) &&
                (best == nullptr || c->InstanceId() < best->InstanceId())) {
                best = c;
            }
        }
        return best;
    }

    void RebuildBody(Body& b) {
        if (b.driver != nullptr && b.driver->rigid != nullptr && b.driver->Dynamic() &&
            b.driver->InWorld()) {
            b.rb->velocity_ = ToGlm(b.driver->rigid->getLinearVelocity());
            b.rb->angularVelocity_ = ToGlm(b.driver->rigid->getAngularVelocity());
        }
        if (b.driver != nullptr) {
            DestroyEntry(b.driver);
        }
        for (Collider* c : b.colliders) {
            if (auto* e = static_cast<Entry*>(c->physicsEntry_)) {
                DestroyEntry(e);
            }
        }
        std::sort(b.colliders.begin(), b.colliders.end(), [](const Collider* x, const Collider* y) {
            return x->InstanceId() < y->InstanceId();
        });
        Collider* primary = PrimaryOf(b);
        NewEntry(primary, &b, true);
        for (Collider* c : b.colliders) {
            if (c != primary) {
                NewEntry(c, &b, false);
            }
        }
    }

    void AttachCollider(Collider& c) {
        Body* b = NearestBody(c.GetSceneObject());
        if (b == nullptr) {
            NewEntry(&c, nullptr, false);
            return;
        }
        b->colliders.push_back(&c);
        const Collider* primary = b->driver ? b->driver->collider : nullptr;
        const bool becomesPrimary = IsPrimaryCandidate(*b, c) &&
                                    (primary == nullptr || c.InstanceId() < primary->InstanceId());
        if (becomesPrimary) {
            RebuildBody(*b);
        } else {
            NewEntry(&c, b, false);
        }
    }

    void DetachCollider(Collider& c) {
        auto* e = static_cast<Entry*>(c.physicsEntry_);
        if (e == nullptr) {
            return;
        }
        Body* b = e->body;
        const bool wasDriver = e->drives;
        DestroyEntry(e);
        if (b != nullptr) {
            b->colliders.erase(std::remove(b->colliders.begin(), b->colliders.end(), &c),
                               b->colliders.end());
            if (wasDriver) {
                RebuildBody(*b);
            }
        }
    }

    void AddBody(Rigidbody& rb) {
        auto owned = std::make_unique<Body>();
        Body& b = *owned;
        b.rb = &rb;
        b.index = bodies.size();
        bodies.push_back(std::move(owned));
        // The colliders below that belonged to a body further up, or to none, are ours now.
        std::vector<Collider*> taken;
        std::vector<Body*> losers;
        std::vector<SceneObject*> stack{&rb.GetSceneObject()};
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            bool ownBody = false;
            for (const auto& comp : o->Components()) {
                if (auto* other = dynamic_cast<Rigidbody*>(comp.get());
                    other != nullptr && other != &rb && other->physicsBody_ != nullptr) {
                    ownBody = true;
                }
            }
            if (ownBody) {
                continue;
            }
            for (const auto& comp : o->Components()) {
                auto* c = dynamic_cast<Collider*>(comp.get());
                if (c == nullptr || c->physicsEntry_ == nullptr) {
                    continue;
                }
                auto* e = static_cast<Entry*>(c->physicsEntry_);
                if (Body* old = e->body) {
                    old->colliders.erase(
                        std::remove(old->colliders.begin(), old->colliders.end(), c),
                        old->colliders.end());
                    if (std::find(losers.begin(), losers.end(), old) == losers.end()) {
                        losers.push_back(old);
                    }
                }
                DestroyEntry(e);
                taken.push_back(c);
            }
            for (Transform* child : o->GetTransform().Children()) {
                stack.push_back(&child->GetSceneObject());
            }
        }
        rb.physicsBody_ = &b;
        for (Body* old : losers) {
            RebuildBody(*old);
        }
        b.colliders = std::move(taken);
        RebuildBody(b);
    }

    void RemoveBody(Rigidbody& rb) {
        auto* b = static_cast<Body*>(rb.physicsBody_);
        if (b == nullptr) {
            return;
        }
        if (b->driver != nullptr && b->driver->rigid != nullptr && b->driver->Dynamic() &&
            b->driver->InWorld()) {
            rb.velocity_ = ToGlm(b->driver->rigid->getLinearVelocity());
            rb.angularVelocity_ = ToGlm(b->driver->rigid->getAngularVelocity());
        }
        if (b->driver != nullptr) {
            DestroyEntry(b->driver);
        }
        std::vector<Collider*> colliders = std::move(b->colliders);
        for (Collider* c : colliders) {
            if (auto* e = static_cast<Entry*>(c->physicsEntry_)) {
                DestroyEntry(e);
            }
        }
        rb.physicsBody_ = nullptr;
        const std::size_t i = b->index;
        bodies[i] = std::move(bodies.back());
        bodies[i]->index = i;
        bodies.pop_back();
        // They fall to the next body up, or become static.
        for (Collider* c : colliders) {
            AttachCollider(*c);
        }
    }

    // ---- the step ----

    void SyncFromScene() {
        staticsMoved = 0;
        // The one cost of a static collider that stays put: one stamp compared per step,
        // from arrays laid out for it.
        const std::size_t n = statics.entries.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t stamp = statics.transforms[i]->ChangeStamp();
            if (stamp == statics.stamps[i]) {
                continue;
            }
            Entry* e = statics.entries[i];
            ReadPlacement(*e);
            statics.stamps[i] = e->stamp;
            e->object->setWorldTransform(PoseOf(*e));
            world.updateSingleAabb(e->object.get());
            ++staticsMoved;
        }
        for (Entry* e : movers) {
            if (e->transform->ChangeStamp() == e->stamp) {
                continue;
            }
            const bool resized = ReadPlacement(*e);
            const btTransform pose = PoseOf(*e);
            e->object->setWorldTransform(pose);
            if (e->Dynamic()) {
                // Put somewhere by the scene: a jump, not a motion.
                e->rigid->setInterpolationWorldTransform(pose);
                e->rigid->activate(true);
                if (resized) {
                    UpdateMassProperties(*e);
                }
            }
            // A kinematic body keeps its previous placement as the interpolation start, so
            // Bullet derives its velocity from the move and pushes simulated bodies.
        }
    }

    void ApplyForces() {
        for (const auto& owned : bodies) {
            Rigidbody& rb = *owned->rb;
            Entry* e = owned->driver;
            if (e == nullptr || !e->InWorld() || !e->Dynamic()) {
                rb.pendingForce_ = glm::vec3(0.0f);
                rb.pendingVelocityChange_ = glm::vec3(0.0f);
                continue;
            }
            btRigidBody& b = *e->rigid;
            if (rb.velocitySet_) {
                b.setLinearVelocity(ToBt(rb.velocity_) * b.getLinearFactor());
                b.setAngularVelocity(ToBt(rb.angularVelocity_) * b.getAngularFactor());
                rb.velocitySet_ = false;
                b.activate(true);
            }
            if (rb.pendingVelocityChange_ != glm::vec3(0.0f)) {
                b.setLinearVelocity(b.getLinearVelocity() +
                                    ToBt(rb.pendingVelocityChange_) * b.getLinearFactor());
                b.activate(true);
            }
            if (rb.pendingForce_ != glm::vec3(0.0f)) {
                b.applyCentralForce(ToBt(rb.pendingForce_));
                b.activate(true);
            }
            rb.pendingForce_ = glm::vec3(0.0f);
            rb.pendingVelocityChange_ = glm::vec3(0.0f);
        }
    }

    void WriteBack() {
        for (const auto& owned : bodies) {
            Entry* e = owned->driver;
            if (e == nullptr || !e->InWorld()) {
                continue;
            }
            Rigidbody& rb = *owned->rb;
            rb.velocity_ = ToGlm(e->rigid->getLinearVelocity());
            rb.angularVelocity_ = ToGlm(e->rigid->getAngularVelocity());
            if (!e->Dynamic() || !e->rigid->isActive()) {
                continue;
            }
            const btTransform& t = e->rigid->getWorldTransform();
            const glm::quat q = ToGlm(t.getRotation());
            const glm::vec3 p = ToGlm(t.getOrigin()) - q * (e->center * e->scale);
            e->transform->SetPositionAndRotation(p, q);
            e->stamp = e->transform->ChangeStamp();
        }
    }

    bool Reportable(const Entry& a, const Entry& b) const {
        // The pair passed the filter when it met; layers may have changed since.
        return MayPair(a, b);
    }

    static void Fill(Touch& t, Entry& a, Entry& b) {
        t.trigger = a.trigger || b.trigger;
        t.a = a.collider;
        t.b = b.collider;
        t.partyA = &a.Party();
        t.partyB = &b.Party();
    }

    void CollectContacts() {
        current.clear();
        const int manifolds = dispatcher.getNumManifolds();
        for (int i = 0; i < manifolds; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            if (m->getNumContacts() == 0) {
                continue;
            }
            Entry* e0 = EntryOf(m->getBody0());
            Entry* e1 = EntryOf(m->getBody1());
            if (e0 == nullptr || e1 == nullptr || !Reportable(*e0, *e1)) {
                continue;
            }
            Current c;
            c.swapped = e1->serial < e0->serial;
            c.a = c.swapped ? e1 : e0;
            c.b = c.swapped ? e0 : e1;
            c.lo = c.a->serial;
            c.hi = c.b->serial;
            c.manifold = m;
            current.push_back(c);
        }
        std::sort(current.begin(), current.end(), [](const Current& x, const Current& y) {
            return x.lo != y.lo ? x.lo < y.lo : x.hi < y.hi;
        });

        ends.clear();
        begins.clear();
        points.clear();
        nextTouching.clear();
        std::size_t t = 0;
        auto before = [](std::uint64_t lo1, std::uint64_t hi1, std::uint64_t lo2,
                         std::uint64_t hi2) { return lo1 != lo2 ? lo1 < lo2 : hi1 < hi2; };
        for (const Current& c : current) {
            while (t < touching.size() && before(touching[t].lo, touching[t].hi, c.lo, c.hi)) {
                EndPair(touching[t++]);
            }
            const bool wasTouching =
                t < touching.size() && touching[t].lo == c.lo && touching[t].hi == c.hi;
            if (wasTouching) {
                Touch kept = touching[t++];
                Fill(kept, *c.a, *c.b);
                nextTouching.push_back(kept);
                continue;
            }
            // A pair starts touching when the shapes meet; it goes on until Bullet drops its
            // last contact point, a little way apart, so resting contacts do not flicker.
            float deepest = std::numeric_limits<float>::max();
            for (int p = 0; p < c.manifold->getNumContacts(); ++p) {
                deepest = std::min(deepest, c.manifold->getContactPoint(p).getDistance());
            }
            if (deepest > 0.0f) {
                continue;
            }
            Touch fresh;
            fresh.lo = c.lo;
            fresh.hi = c.hi;
            Fill(fresh, *c.a, *c.b);
            nextTouching.push_back(fresh);
            Event ev;
            ev.kind = fresh.trigger ? Event::Kind::TriggerEnter : Event::Kind::ContactBegin;
            ev.pair = fresh;
            ev.first = points.size();
            for (int p = 0; p < c.manifold->getNumContacts(); ++p) {
                const btManifoldPoint& mp = c.manifold->getContactPoint(p);
                RawPoint r;
                // Bullet's normal points from the second body towards the first.
                r.onA = ToGlm(c.swapped ? mp.getPositionWorldOnB() : mp.getPositionWorldOnA());
                r.onB = ToGlm(c.swapped ? mp.getPositionWorldOnA() : mp.getPositionWorldOnB());
                r.normalTowardsA = ToGlm(c.swapped ? -mp.m_normalWorldOnB : mp.m_normalWorldOnB);
                r.separation = mp.getDistance();
                points.push_back(r);
            }
            ev.count = points.size() - ev.first;
            begins.push_back(ev);
        }
        while (t < touching.size()) {
            EndPair(touching[t++]);
        }
        touching.swap(nextTouching);
    }

    void EndPair(const Touch& pair) {
        if (pair.trigger) {
            return; // nothing listens to trigger exits
        }
        Event ev;
        ev.kind = Event::Kind::ContactEnd;
        ev.pair = pair;
        ends.push_back(ev);
    }

    void Dispatch() {
        for (const Event& ev : ends) {
            Deliver(ev, true);
            Deliver(ev, false);
        }
        for (const Event& ev : begins) {
            Deliver(ev, true);
            Deliver(ev, false);
        }
    }

    // Calls the components of one side: the collider's object, and the object of its rigid
    // body when that is another one.
    void Deliver(const Event& ev, bool sideA) {
        Collider* self = (sideA ? ev.pair.a : ev.pair.b).Get();
        if (self == nullptr) {
            return;
        }
        Collider* other = (sideA ? ev.pair.b : ev.pair.a).Get();
        SceneObject* party = (sideA ? ev.pair.partyA : ev.pair.partyB).Get();
        SceneObject* otherParty = (sideA ? ev.pair.partyB : ev.pair.partyA).Get();
        if (ev.kind == Event::Kind::TriggerEnter && other == nullptr) {
            return;
        }
        report.other = otherParty;
        report.otherLayer = otherParty != nullptr ? otherParty->Layer() : 0;
        report.points.clear();
        if (ev.kind == Event::Kind::ContactBegin) {
            for (std::size_t i = ev.first; i < ev.first + ev.count; ++i) {
                const RawPoint& r = points[i];
                report.points.push_back(ContactPoint{sideA ? r.onA : r.onB,
                                                     sideA ? r.normalTowardsA : -r.normalTowardsA,
                                                     r.separation});
            }
        }
        SceneObject* receivers[2] = {&self->GetSceneObject(), party};
        if (receivers[1] == receivers[0]) {
            receivers[1] = nullptr;
        }
        for (SceneObject* receiver : receivers) {
            if (receiver == nullptr) {
                continue;
            }
            // Handlers may add components; those wait for the next contact.
            const std::size_t n = receiver->Components().size();
            for (std::size_t i = 0; i < n && i < receiver->Components().size(); ++i) {
                if (!CanReceive(*receiver)) {
                    break;
                }
                Component* c = receiver->Components()[i].get();
                if (c->IsBeingDestroyed()) {
                    continue;
                }
                switch (ev.kind) {
                case Event::Kind::ContactBegin:
                    c->OnContactBegin(report);
                    break;
                case Event::Kind::TriggerEnter:
                    if (Collider* o = (sideA ? ev.pair.b : ev.pair.a).Get()) {
                        c->OnTriggerEnter(*o);
                    }
                    break;
                case Event::Kind::ContactEnd:
                    if (auto* listener = dynamic_cast<ContactEndListener*>(c)) {
                        listener->OnContactEnd(report);
                    }
                    break;
                }
            }
        }
    }

    void Step(float dt) {
        FlushPending();
        SyncFromScene();
        ApplyForces();
        world.stepSimulation(dt, 0, dt);
        WriteBack();
        CollectContacts();
        Dispatch();
    }

    // ---- queries ----

    struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
        SweepCallback(const btVector3& from, const btVector3& to, LayerMask m, bool triggers)
            : ClosestConvexResultCallback(from, to), mask(m), hitTriggers(triggers) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const Entry* e = EntryOf(proxy);
            if (e == nullptr || e->collider == nullptr) {
                return false;
            }
            if (e->trigger && !hitTriggers) {
                return false;
            }
            return mask.Contains(e->collider->GetSceneObject().Layer());
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                                 bool normalInWorldSpace) override {
            // A collider the sphere overlaps where it starts is not in its way.
            if (result.m_hitFraction <= 0) {
                return m_closestHitFraction;
            }
            return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
        }
        LayerMask mask;
        bool hitTriggers;
    };

    bool SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, RaycastHit& hit,
                    float maxDistance, LayerMask mask, bool hitTriggers) {
        const float length = glm::length(direction);
        if (!(length > 0.0f) || !(maxDistance > 0.0f) || !(radius >= 0.0f)) {
            return false;
        }
        FlushPending();
        const float distance = std::min(maxDistance, kMaxCastDistance);
        const glm::vec3 dir = direction / length;
        btSphereShape sphere(std::max(radius, kMinExtent));
        const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
        const btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * distance));
        SweepCallback cb(from.getOrigin(), to.getOrigin(), mask, hitTriggers);
        world.convexSweepTest(&sphere, from, to, cb, 0);
        if (!cb.hasHit()) {
            return false;
        }
        const Entry* e = EntryOf(cb.m_hitCollisionObject);
        hit.point = ToGlm(cb.m_hitPointWorld);
        hit.normal = glm::normalize(ToGlm(cb.m_hitNormalWorld));
        hit.distance = cb.m_closestHitFraction * distance;
        hit.collider = e != nullptr ? e->collider : nullptr;
        return true;
    }

    PhysicsSettings settings;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    Filter filter;

    std::vector<std::unique_ptr<Entry>> entries;
    std::vector<std::unique_ptr<Body>> bodies;
    // Static colliders in the world, as parallel arrays so the per-step check of their
    // transforms walks memory in order.
    struct StaticList {
        std::vector<Entry*> entries;
        std::vector<const Transform*> transforms;
        std::vector<std::uint64_t> stamps;
        void Add(Entry& e) {
            e.list = Entry::List::Statics;
            e.slot = entries.size();
            entries.push_back(&e);
            transforms.push_back(e.transform);
            stamps.push_back(e.stamp);
        }
        void Remove(Entry& e) {
            const std::size_t i = e.slot;
            entries[i] = entries.back();
            transforms[i] = transforms.back();
            stamps[i] = stamps.back();
            entries[i]->slot = i;
            entries.pop_back();
            transforms.pop_back();
            stamps.pop_back();
            e.list = Entry::List::None;
        }
    };

    std::vector<Entry*> pending, movers;
    StaticList statics;
    std::size_t staticsMoved = 0;

    std::vector<Touch> touching, nextTouching;
    std::vector<Current> current;
    std::vector<Event> ends, begins;
    std::vector<RawPoint> points;
    ContactReport report;
};

bool PhysicsWorld::Impl::Entry::Kinematic() const {
    return body != nullptr && (!drives || body->rb->_isKinematic);
}

SceneObject& PhysicsWorld::Impl::Entry::Party() const {
    return body != nullptr ? body->rb->GetSceneObject() : collider->GetSceneObject();
}

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld(Runtime& runtime)
    : impl_(std::make_unique<Impl>(PhysicsSettings::FromProject(runtime.GetProject()))) {}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Get() {
    return *Runtime::Current().GetSystem<PhysicsWorld>();
}

void PhysicsWorld::PhysicsStep(float dt) {
    impl_->Step(dt);
}

const PhysicsSettings& PhysicsWorld::Settings() const {
    return impl_->settings;
}
bool PhysicsWorld::LayersCollide(int a, int b) const {
    return impl_->settings.Collide(a, b);
}
void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
    impl_->settings.SetCollide(a, b, collide);
}
glm::vec3 PhysicsWorld::Gravity() const {
    return impl_->settings.gravity;
}
void PhysicsWorld::SetGravity(glm::vec3 gravity) {
    impl_->settings.gravity = gravity;
    impl_->world.setGravity(ToBt(gravity));
    for (const auto& b : impl_->bodies) {
        if (b->driver != nullptr && b->driver->rigid != nullptr) {
            impl_->ApplyBodySettings(*b->driver, b->driver->Kinematic());
        }
    }
}
bool PhysicsWorld::QueriesHitTriggers() const {
    return impl_->settings.queriesHitTriggers;
}
void PhysicsWorld::SetQueriesHitTriggers(bool hit) {
    impl_->settings.queriesHitTriggers = hit;
}

bool PhysicsWorld::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, RaycastHit& hit,
                              float maxDistance, LayerMask mask, QueryTriggers triggers) {
    const bool hitTriggers = triggers == QueryTriggers::UseGlobal
                                 ? impl_->settings.queriesHitTriggers
                                 : triggers == QueryTriggers::Collide;
    return impl_->SphereCast(origin, radius, direction, hit, maxDistance, mask, hitTriggers);
}

PhysicsWorld::Stats PhysicsWorld::GetStats() const {
    Stats s;
    s.staticColliders = impl_->statics.entries.size();
    s.bodies = impl_->bodies.size();
    s.waiting = impl_->pending.size();
    s.touchingPairs = impl_->touching.size();
    s.staticsMovedLastStep = impl_->staticsMoved;
    return s;
}

void PhysicsWorld::Register(Collider& collider) {
    if (collider.physicsEntry_ == nullptr) {
        impl_->AttachCollider(collider);
    }
}

void PhysicsWorld::Unregister(Collider& collider) {
    impl_->DetachCollider(collider);
}

void PhysicsWorld::Refresh(Collider& collider) {
    auto* e = static_cast<Impl::Entry*>(collider.physicsEntry_);
    if (e == nullptr) {
        return;
    }
    if (e->trigger != collider.IsTrigger() || e->shapeDesc.kind != collider.GetShape().kind) {
        impl_->DetachCollider(collider);
        impl_->AttachCollider(collider);
        return;
    }
    e->shapeDesc = collider.GetShape();
    e->center = collider.Center();
    if (!e->object) {
        return; // built when it enters the world
    }
    Impl::ResizeShape(*e);
    e->object->setWorldTransform(Impl::PoseOf(*e));
    if (e->InWorld()) {
        impl_->world.updateSingleAabb(e->object.get());
    }
    if (e->Dynamic()) {
        impl_->UpdateMassProperties(*e);
        e->rigid->activate(true);
    }
}

void PhysicsWorld::Register(Rigidbody& body) {
    if (body.physicsBody_ == nullptr) {
        impl_->AddBody(body);
    }
}

void PhysicsWorld::Unregister(Rigidbody& body) {
    impl_->RemoveBody(body);
}

void PhysicsWorld::Refresh(Rigidbody& body) {
    auto* b = static_cast<Impl::Body*>(body.physicsBody_);
    if (b == nullptr || b->driver == nullptr || !b->driver->object) {
        return;
    }
    Impl::Entry& e = *b->driver;
    const bool wasKinematic =
        (e.rigid->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT) != 0;
    const bool inWorld = e.InWorld();
    if (inWorld) {
        // Bullet sorts bodies into static, kinematic and simulated when they are added.
        impl_->RemoveFromWorld(e);
    }
    impl_->ApplyBodySettings(e, wasKinematic);
    if (inWorld) {
        impl_->Insert(e);
    }
}

Rigidbody* PhysicsWorld::AttachedBody(const Collider& collider) const {
    const auto* e = static_cast<const Impl::Entry*>(collider.physicsEntry_);
    return e != nullptr && e->body != nullptr ? e->body->rb : nullptr;
}

glm::vec3 PhysicsWorld::CenterOfMass(const Rigidbody& body) const {
    const auto* b = static_cast<const Impl::Body*>(body.physicsBody_);
    if (b != nullptr && b->driver != nullptr) {
        if (b->driver->rigid != nullptr) {
            return ToGlm(b->driver->rigid->getCenterOfMassPosition());
        }
        return ToGlm(Impl::PoseOf(*b->driver).getOrigin());
    }
    return body.GetTransform().Position();
}

} // namespace Engine
