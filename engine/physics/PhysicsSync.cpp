#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/Transform.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

namespace Engine {

// ---- the step ----

void PhysicsWorld::Impl::SyncFromScene() {
    ++steps;
    staticsMoved = 0;
    // Static colliders that stay put cost nothing: their transforms are watched, and only
    // the ones that moved (themselves or through a parent) are listed.
    for (const Transform* t : Transform::MovedWatched()) {
        for (const auto& component : t->GetSceneObject().Components()) {
            auto* c = dynamic_cast<Collider*>(component.get());
            auto* e = c != nullptr ? static_cast<Entry*>(c->physicsEntry_) : nullptr;
            if (e == nullptr || e->list != Entry::List::Statics || e->stamp == t->ChangeStamp()) {
                continue;
            }
            ReadPlacement(*e);
            e->object->setWorldTransform(PoseOf(*e));
            e->movedInStep = steps;
            ++staticsMoved;
            MoveProxy(*e);
        }
    }
    Transform::ClearMovedWatched();
    if (staticsMoved > 0) {
        WakeBodiesByMovedStatics();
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

// A static collider's bounds in the broadphase follow its new placement, in the tree of
// resting proxies (RestingTree); a placement that leaves them as they were (a sphere that
// spins, a box turned half a circle) leaves the broadphase alone.
void PhysicsWorld::Impl::MoveProxy(Entry& e) {
    btBroadphaseProxy* proxy = e.object->getBroadphaseHandle();
    if (proxy == nullptr) {
        return;
    }
    btVector3 lo, hi;
    ProxyBounds(e, lo, hi);
    if (lo == proxy->m_aabbMin && hi == proxy->m_aabbMax) {
        return;
    }
    if (RestingTree::Holds(*proxy)) {
        resting.Move(*static_cast<btDbvtProxy*>(proxy), lo, hi);
    } else {
        broadphase.setAabb(proxy, lo, hi, &dispatcher);
    }
}

// Bullet's broadphase keeps two trees: one for proxies that moved in the last two steps and
// one for the rest. A proxy that pauses goes over to the second tree and back when it moves
// again, and each crossing frees tree nodes in one tree and allocates them in the other, so a
// body that sleeps and wakes allocated in frames of play. A body's proxies stay in the first
// tree instead: Bullet moves the awake ones every step, and a sleeping one is marked as moved
// to where it is, which changes no tree. This is also what lets the static colliders look for
// their pairs in the first tree alone (RestingTree).
void PhysicsWorld::Impl::KeepMovingProxies() {
    for (Entry* e : movers) {
        if (e->object && !e->object->isActive()) {
            if (btBroadphaseProxy* proxy = e->object->getBroadphaseHandle()) {
                broadphase.setAabb(proxy, proxy->m_aabbMin, proxy->m_aabbMax, &dispatcher);
            }
        }
    }
}

// A body at rest sleeps, and Bullet looks at no pair of a sleeper and a static collider:
// when the collider moves away, the body would hang where it rested, touching it from afar.
// So the simulated bodies near a collider that moved (their pairs from the last step) wake.
void PhysicsWorld::Impl::WakeBodiesByMovedStatics() {
    const btBroadphasePairArray& pairs =
        broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        Entry* a = EntryOf(pairs[i].m_pProxy0);
        Entry* b = EntryOf(pairs[i].m_pProxy1);
        if (a == nullptr || b == nullptr) {
            continue;
        }
        if (b->list == Entry::List::Statics && b->movedInStep == steps) {
            std::swap(a, b);
        }
        if (a->list != Entry::List::Statics || a->movedInStep != steps || b->body == nullptr) {
            continue;
        }
        Entry* driver = b->body->driver;
        if (driver != nullptr && driver->rigid != nullptr && driver->Dynamic()) {
            driver->rigid->activate(true);
        }
    }
}

void PhysicsWorld::Impl::ApplyForces() {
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

void PhysicsWorld::Impl::WriteBack() {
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

} // namespace Engine
