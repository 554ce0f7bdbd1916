/*
 * Keeps each registered collider with the nearest registered rigid body on its object or above it,
 * as bodies and colliders come and go. A body has one driving entry, built on the collider
 * PrimaryOf picks, and plain entries for its other colliders. When that pick changes or colliders
 * move between bodies, RebuildBody destroys the body's entries and makes them anew. The
 * physicsBody_ and physicsEntry_ pointers on the components tell who is registered.
 */
#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/Transform.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

namespace Engine {

// ---- rigid bodies ----

PhysicsWorld::Impl::Body* PhysicsWorld::Impl::NearestBody(const SceneObject& from) const {
    for (const SceneObject* o = &from; o != nullptr; o = o->Parent()) {
        for (const auto& c : o->Components()) {
            // A Rigidbody that is not registered is passed over, so its colliders go to a body
            // further up.
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get());
                rb != nullptr && rb->physicsBody_ != nullptr) {
                return static_cast<Body*>(rb->physicsBody_);
            }
        }
    }
    return nullptr;
}

bool PhysicsWorld::Impl::IsPrimaryCandidate(const Body& b, const Collider& c) {
    return !c.IsTrigger() && &c.GetSceneObject() == &b.rb->GetSceneObject();
}

// The collider that carries the body: the first solid one on the body's own object.
Collider* PhysicsWorld::Impl::PrimaryOf(const Body& b) {
    Collider* best = nullptr;
    // The lowest instance id wins, so the pick does not depend on the order in which colliders
    // were added.
    for (Collider* c : b.colliders) {
        if (IsPrimaryCandidate(b, *c) &&
            (best == nullptr || c->InstanceId() < best->InstanceId())) {
            best = c;
        }
    }
    return best;
}

void PhysicsWorld::Impl::RebuildBody(Body& b) {
    // The velocities have to be read back before the driver is destroyed, as its Bullet body is
    // out of reach afterwards.
    if (b.driver != nullptr && b.driver->rigid != nullptr && b.driver->Dynamic() &&
        b.driver->InWorld()) {
        b.rb->velocity_ = ToGlm(b.driver->rigid->getLinearVelocity());
        b.rb->angularVelocity_ = ToGlm(b.driver->rigid->getAngularVelocity());
    }
    if (b.driver != nullptr) {
        DestroyEntry(b.driver);
    }
    // The driver's own collider is in this list too; its physicsEntry_ must be null by now, or the
    // entry would be destroyed twice.
    for (Collider* c : b.colliders) {
        if (auto* e = static_cast<Entry*>(c->physicsEntry_)) {
            DestroyEntry(e);
        }
    }
    std::sort(b.colliders.begin(), b.colliders.end(), [](const Collider* x, const Collider* y) {
        return x->InstanceId() < y->InstanceId();
    });
    Collider* primary = PrimaryOf(b);
    // The primary is null when the body's own object has no solid collider. The body still gets
    // its driving entry, and the loop then gives every collider a plain one.
    NewEntry(primary, &b, true);
    for (Collider* c : b.colliders) {
        if (c != primary) {
            NewEntry(c, &b, false);
        }
    }
}

void PhysicsWorld::Impl::AttachCollider(Collider& c) {
    Body* b = NearestBody(c.GetSceneObject());
    if (b == nullptr) {
        NewEntry(&c, nullptr, false);
        return;
    }
    b->colliders.push_back(&c);
    const Collider* primary = b->driver ? b->driver->collider : nullptr;
    // With a driver on collider 40, a solid collider 25 on the body's object takes over and forces
    // a rebuild, while 60 just gets an entry.
    const bool becomesPrimary =
        IsPrimaryCandidate(*b, c) && (primary == nullptr || c.InstanceId() < primary->InstanceId());
    if (becomesPrimary) {
        RebuildBody(*b);
    } else {
        NewEntry(&c, b, false);
    }
}

void PhysicsWorld::Impl::DetachCollider(Collider& c) {
    auto* e = static_cast<Entry*>(c.physicsEntry_);
    if (e == nullptr) {
        return;
    }
    // Read before DestroyEntry, after which the entry must not be used.
    Body* b = e->body;
    const bool wasDriver = e->drives;
    DestroyEntry(e);
    if (b != nullptr) {
        b->colliders.erase(std::remove(b->colliders.begin(), b->colliders.end(), &c),
                           b->colliders.end());
        // The collider is already off the list, so the rebuild cannot pick it again.
        if (wasDriver) {
            RebuildBody(*b);
        }
    }
}

void PhysicsWorld::Impl::AddBody(Rigidbody& rb) {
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
        // Looked for before any collider is taken, since the body may come after the colliders in
        // the list. Another registered body keeps its object and everything below it.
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
                old->colliders.erase(std::remove(old->colliders.begin(), old->colliders.end(), c),
                                     old->colliders.end());
                // A body may lose several colliders, but it is listed once and so rebuilt once,
                // after the walk.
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

void PhysicsWorld::Impl::RemoveBody(Rigidbody& rb) {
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
    // Taken out of the body, which is freed before the colliders are attached again.
    std::vector<Collider*> colliders = std::move(b->colliders);
    for (Collider* c : colliders) {
        if (auto* e = static_cast<Entry*>(c->physicsEntry_)) {
            DestroyEntry(e);
        }
    }
    // Cleared before AttachCollider runs, or NearestBody would find this body again.
    rb.physicsBody_ = nullptr;
    const std::size_t i = b->index;
    // The last body fills the gap, so its index must follow: removing 0 of three puts body 2 at 0.
    // This frees the removed body, or pop_back does if it was the last.
    bodies[i] = std::move(bodies.back());
    bodies[i]->index = i;
    bodies.pop_back();
    // They fall to the next body up, or become static.
    for (Collider* c : colliders) {
        AttachCollider(*c);
    }
}

} // namespace Engine
