#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/Prefetch.h"
#include "engine/core/Transform.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SeededShuffle.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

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

} // namespace

// ---- entries ----

PhysicsWorld::Impl::Entry& PhysicsWorld::Impl::NewEntry(Collider* collider, Body* body,
                                                        bool drives) {
    Entry& e = *entryPool.Make();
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
    entries.push_back(&e);
    AddTo(pending, e, Entry::List::Pending);
    return e;
}

void PhysicsWorld::Impl::DestroyEntry(Entry* e) {
    if (unloading > 0 && e->list == Entry::List::Statics) {
        Retire(*e);
        return;
    }
    if (e->rigid != nullptr) {
        ForgetRigid(e->rigid);
    }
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
    entries[i] = entries.back();
    entries[i]->index = i;
    entries.pop_back();
    entryPool.Release(e);
}

void PhysicsWorld::Impl::AddTo(std::vector<Entry*>& list, Entry& e, Entry::List which) {
    e.list = which;
    e.slot = list.size();
    list.push_back(&e);
}
void PhysicsWorld::Impl::RemoveFrom(std::vector<Entry*>& list, Entry& e) {
    list[e.slot] = list.back();
    list[e.slot]->slot = e.slot;
    list.pop_back();
    e.list = Entry::List::None;
}

void PhysicsWorld::Impl::RemoveFromWorld(Entry& e) {
    if (e.rigid != nullptr) {
        world.removeRigidBody(e.rigid);
    } else if (e.body != nullptr) {
        world.removeCollisionObject(e.object);
    } else if (btBroadphaseProxy* proxy = e.object->getBroadphaseHandle()) {
        resting.Remove(*static_cast<btDbvtProxy*>(proxy), &dispatcher);
        e.object->setBroadphaseHandle(nullptr);
    }
    if (e.list == Entry::List::Statics) {
        RemoveFrom(statics, e);
        e.transform->Unwatch();
    } else {
        RemoveFrom(movers, e);
    }
}

// ---- a scene's unload ----

void PhysicsWorld::Impl::Retire(Entry& e) {
    // A static collider has no body, so only its collider and its transform know of it.
    if (e.collider->physicsEntry_ == &e) {
        e.collider->physicsEntry_ = nullptr;
    }
    e.collider = nullptr;
    e.transform->Unwatch();
    e.transform = nullptr;
    e.list = Entry::List::Leaving;
    leaving.push_back(&e);
    // The object keeps its proxy until it goes: a cast during the unload reaches the proxy
    // through its object, and skips it for want of a collider.
    if (btBroadphaseProxy* proxy = e.object->getBroadphaseHandle()) {
        leavingProxies.push_back(static_cast<btDbvtProxy*>(proxy));
    }
}

template <std::size_t PhysicsWorld::Impl::Entry::*Place>
void PhysicsWorld::Impl::SweepLeaving(std::vector<Entry*>& list) const {
    // Every leaving entry is on the list: when it holds no other, nothing need be read.
    if (list.size() == leaving.size()) {
        list.clear();
        return;
    }
    std::size_t kept = 0;
    for (Entry* e : list) {
        if (e->list != Entry::List::Leaving) {
            e->*Place = kept;
            list[kept++] = e;
        }
    }
    list.resize(kept);
}

void PhysicsWorld::Impl::EndUnload() {
    if (--unloading > 0 || leaving.empty()) {
        return;
    }
    resting.RemoveMany(leavingProxies, &dispatcher);
    leavingProxies.clear();
    SweepLeaving<&Entry::slot>(statics);
    SweepLeaving<&Entry::index>(entries);
    for (Entry* e : leaving) {
        entryPool.Release(e);
    }
    leaving.clear();
}

// ---- shapes and placement ----

glm::vec3 PhysicsWorld::Impl::Extent(glm::vec3 scale) {
    return glm::max(glm::abs(scale), glm::vec3(kMinExtent));
}

void PhysicsWorld::Impl::ResizeShape(Entry& e) {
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

void PhysicsWorld::Impl::MakeShape(Entry& e) {
    if (e.collider == nullptr) {
        e.shape.emplace<btEmptyShape>();
        return;
    }
    switch (e.shapeDesc.kind) {
    case Collider::Kind::Box:
        e.shape.emplace<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
        return;
    case Collider::Kind::Sphere:
        e.shape.emplace<btSphereShape>(0.5f);
        return;
    case Collider::Kind::Capsule:
        e.shape.emplace<CapsuleShape>(std::clamp(e.shapeDesc.axis, 0, 2));
        return;
    }
}

// The Bullet placement: the object's, moved by the collider's centre.
btTransform PhysicsWorld::Impl::PoseOf(const Entry& e) {
    const glm::vec3 p = e.transform->Position();
    const glm::quat q = e.transform->Rotation();
    return btTransform(ToBt(q), ToBt(p + q * (e.center * e.scale)));
}

// Reads the transform again; true when the scale changed the shape.
bool PhysicsWorld::Impl::ReadPlacement(Entry& e) {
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

void PhysicsWorld::Impl::UpdateMassProperties(Entry& e) {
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

void PhysicsWorld::Impl::ApplyBodySettings(Entry& e, [[maybe_unused]] bool wasKinematic) {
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
        // A body let go by the scene keeps the velocity its moves gave it (recorded after
        // every step, kinematic or not), so a ragdoll let go mid-run flies on at the run's
        // speed.
        b.setLinearVelocity(ToBt(rb.velocity_) * b.getLinearFactor());
        b.setAngularVelocity(ToBt(rb.angularVelocity_) * b.getAngularFactor());
        rb.velocitySet_ = false;
    }
}

void PhysicsWorld::Impl::Build(Entry& e) {
    e.scale = e.transform->LossyScale();
    e.stamp = e.transform->ChangeStamp();
    MakeShape(e);
    ResizeShape(e);
    const btTransform pose = PoseOf(e);
    if (e.drives) {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, e.shape.get());
        e.rigidOwned = std::make_unique<btRigidBody>(info);
        e.rigid = e.rigidOwned.get();
        e.object = e.rigid;
        e.rigid->setWorldTransform(pose);
        e.rigid->setInterpolationWorldTransform(pose);
        ApplyBodySettings(e, e.Kinematic());
    } else {
        e.object = &e.own.emplace<btCollisionObject>();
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

void PhysicsWorld::Impl::Prepare(Entry& e) {
    if (!e.object) {
        Build(e);
    } else {
        ReadPlacement(e);
        e.object->setWorldTransform(PoseOf(e));
        e.object->setInterpolationWorldTransform(PoseOf(e));
    }
}

namespace {
constexpr int kGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kMask = btBroadphaseProxy::AllFilter;
} // namespace

// The bounds of a static collider's proxy, with the margin Bullet's own update adds.
void PhysicsWorld::Impl::ProxyBounds(const Entry& e, btVector3& lo, btVector3& hi) {
    e.shape->getAabb(e.object->getWorldTransform(), lo, hi);
    const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold,
                           gContactBreakingThreshold);
    lo -= margin;
    hi += margin;
}

// Static colliders live in the broadphase only (see StageStatic); bodies and their colliders
// in Bullet's world.
void PhysicsWorld::Impl::AddToWorld(Entry& e) {
    if (e.rigid != nullptr) {
        world.addRigidBody(e.rigid, kGroup, kMask);
        e.rigid->forceActivationState(e.Kinematic() ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    } else if (e.body != nullptr) {
        world.addCollisionObject(e.object, kGroup, kMask);
    } else {
        resting.Begin(1);
        StageStatic(e);
        resting.Commit();
    }
}

// Bullet walks every object of its world several times a step (bounding boxes, islands,
// kinematic state), sleeping ones included; the broadphase, the narrowphase and the queries
// need nothing but the proxy. So static colliders have only a proxy, in the broadphase's
// tree of resting ones, and one that stays put costs Bullet nothing.
void PhysicsWorld::Impl::StageStatic(Entry& e) {
    RestingTree::Item item{e.object, e.proxy, {}, {}};
    ProxyBounds(e, item.lo, item.hi);
    resting.Stage(item, kGroup, kMask);
}

void PhysicsWorld::Impl::AddToLists(Entry& e) {
    if (e.body != nullptr) {
        AddTo(movers, e, Entry::List::Movers);
    } else {
        AddTo(statics, e, Entry::List::Statics);
        e.transform->Watch();
    }
}

void PhysicsWorld::Impl::Insert(Entry& e) {
    Prepare(e);
    AddToWorld(e);
    AddToLists(e);
}

namespace {
// How far ahead a batch asks for its entries and their transforms (engine/core/Prefetch.h).
constexpr std::size_t kAhead = 8;
} // namespace

// Entries are built and listed in creation order, so the per-step check of the static
// ones walks their transforms in the order they were made. Each static one is handed to the
// resting tree as it is built, while its memory is at hand, and the tree takes in the batch
// at once (RestingTree), so that the bodies meet them as they enter. The bodies enter in a
// shuffled order, seeded the same way every time, so runs repeat.
void PhysicsWorld::Impl::FlushPending() {
    if (pending.empty()) {
        return;
    }
    std::vector<Entry*> batch;
    batch.swap(pending);
    const auto bySerial = [](const Entry* a, const Entry* b) { return a->serial < b->serial; };
    if (!std::is_sorted(batch.begin(), batch.end(), bySerial)) {
        std::sort(batch.begin(), batch.end(), bySerial);
    }
    resting.Begin(batch.size());
    std::size_t bodiesIn = 0;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (i + kAhead < batch.size()) {
            PrefetchForWrite(batch[i + kAhead]);
        }
        if (i + kAhead / 2 < batch.size()) {
            PrefetchForWrite(batch[i + kAhead / 2]->transform);
        }
        Entry* e = batch[i];
        e->list = Entry::List::None;
        Prepare(*e);
        AddToLists(*e);
        if (e->body == nullptr) {
            StageStatic(*e);
            batch[i] = nullptr; // the bodies' shuffle below reads no static one again
        } else {
            ++bodiesIn;
        }
    }
    resting.Commit();
    if (bodiesIn > 0) {
        SeededShuffle(batch, 0x5EED5EEDull + batch.size());
        for (Entry* e : batch) {
            if (e != nullptr) {
                AddToWorld(*e);
            }
        }
    }
    batch.clear();
    if (pending.empty()) {
        pending.swap(batch); // keep the capacity
    }
}

} // namespace Engine
