#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Transform.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/BulletMemory.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/DebugDraw.h"
#include "engine/scene/Project.h"

#include <cassert>

namespace Engine {

namespace {

[[maybe_unused]] const bool kRegistered =
    RegisterSystemFactory([](Runtime& runtime) -> std::unique_ptr<System> {
        return std::make_unique<PhysicsWorld>(runtime);
    });

} // namespace

// Bullet's default pools hold 4,096 manifolds and 4,096 pair algorithms (some 4 MiB), every
// element written when the world is made; sized to the pairs the world makes room for
// (kContactRoom), they are a sixteenth of that.
btDefaultCollisionConstructionInfo PhysicsWorld::Impl::ContactPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = kContactRoom;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kContactRoom;
    return info;
}

PhysicsWorld::Impl::Impl(PhysicsSettings s) : settings(std::move(s)) {
    assert(BulletMemory::Installed() && "Bullet's blocks come from the engine's pool");
    ReserveContacts(kContactRoom);
    filter.impl = this;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    dispatcher.setNearCallback(&NearCallback);
    // Static objects sleep and are only updated when they move (see SyncFromScene).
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
// Bullet's pair cache and the dispatcher's list of manifolds grow with the record number of
// pairs and never shrink, and Bullet offers no way to size them: they are grown here by making
// and dropping that many pairs and manifolds of stand-in proxies and objects (before the
// world's filter, which would refuse them, is set).
void PhysicsWorld::Impl::ReserveContacts(int n) {
    std::vector<btBroadphaseProxy> proxies(static_cast<std::size_t>(n) + 1);
    for (std::size_t i = 0; i < proxies.size(); ++i) {
        proxies[i].m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
        proxies[i].m_collisionFilterMask = btBroadphaseProxy::AllFilter;
        proxies[i].m_uniqueId = static_cast<int>(i) + 1;
    }
    btOverlappingPairCache& pairs = *broadphase.getOverlappingPairCache();
    for (std::size_t i = 1; i < proxies.size(); ++i) {
        pairs.addOverlappingPair(&proxies[0], &proxies[i]);
    }
    for (std::size_t i = 1; i < proxies.size(); ++i) {
        pairs.removeOverlappingPair(&proxies[0], &proxies[i], &dispatcher);
    }
    btSphereShape ball(1);
    btCollisionObject a, b;
    a.setCollisionShape(&ball);
    b.setCollisionShape(&ball);
    std::vector<btPersistentManifold*> made;
    for (int i = 0; i < n; ++i) {
        made.push_back(dispatcher.getNewManifold(&a, &b));
    }
    for (btPersistentManifold* m : made) {
        dispatcher.releaseManifold(m);
    }
}

PhysicsWorld::Impl::~Impl() {
    for (const auto& j : joints) {
        DropConstraint(*j);
    }
    while (!entries.empty()) {
        DestroyEntry(entries.back());
    }
}

void PhysicsWorld::Impl::Step(float dt) {
    FlushPending();
    SyncFromScene();
    SyncJoints();
    ApplyForces();
    KeepMovingProxies();
    world.stepSimulation(dt, 0, dt);
    WriteBack();
    CollectContacts();
    Dispatch();
}

bool PhysicsWorld::Impl::Entry::Kinematic() const {
    return body != nullptr && (!drives || body->rb->_isKinematic);
}

SceneObject& PhysicsWorld::Impl::Entry::Party() const {
    return body != nullptr ? body->rb->GetSceneObject() : collider->GetSceneObject();
}

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld(Runtime& runtime)
    : impl_(std::make_unique<Impl>(PhysicsSettings::FromProject(runtime.GetProject()))) {
    DebugDraw::Requests.Subscribe<&PhysicsWorld::DrawColliders>(this);
}

void PhysicsWorld::DrawColliders() {
    for (const auto& e : impl_->entries) {
        if (e->collider != nullptr) {
            e->collider->DrawDebug();
        }
    }
}

namespace {
// The world of the runtime that asked last. Every collider's enable and disable asks, a
// level's worth at a time in a load or an unload, and the runtime finds a system by trying
// each in turn with a dynamic_cast. A world that goes forgets itself here, so a later runtime
// at the same address looks its own up.
const Runtime* askedBy = nullptr;
PhysicsWorld* worldOfAsker = nullptr;
} // namespace

PhysicsWorld::~PhysicsWorld() {
    DebugDraw::Requests.Unsubscribe<&PhysicsWorld::DrawColliders>(this);
    if (worldOfAsker == this) {
        askedBy = nullptr;
        worldOfAsker = nullptr;
    }
}

PhysicsWorld& PhysicsWorld::Get() {
    const Runtime& runtime = Runtime::Current();
    if (&runtime != askedBy || worldOfAsker == nullptr) {
        worldOfAsker = runtime.GetSystem<PhysicsWorld>();
        askedBy = &runtime;
    }
    return *worldOfAsker;
}

void PhysicsWorld::PhysicsStep(float dt) {
    impl_->Step(dt);
}

void PhysicsWorld::SceneUnloadBegins() {
    impl_->BeginUnload();
}

void PhysicsWorld::SceneUnloadEnds() {
    impl_->EndUnload();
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
    s.staticColliders = impl_->statics.size();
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
    if (e->list == Impl::Entry::List::Statics) {
        impl_->MoveProxy(*e);
    } else if (e->InWorld()) {
        impl_->world.updateSingleAabb(e->object);
    }
    if (e->Dynamic()) {
        impl_->UpdateMassProperties(*e);
        e->rigid->activate(true);
    }
}

void PhysicsWorld::Register(Joint& joint) {
    if (joint.physicsJoint_ == nullptr) {
        impl_->AddJoint(joint);
    }
}

void PhysicsWorld::Unregister(Joint& joint) {
    impl_->RemoveJoint(joint);
}

void PhysicsWorld::Refresh(Joint& joint) {
    if (auto* j = static_cast<Impl::JointRecord*>(joint.physicsJoint_)) {
        impl_->DropConstraint(*j);
        j->framed = false;
        j->reported = false;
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
