#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/ContactEndListener.h"

#include <algorithm>
#include <limits>

namespace Engine {

namespace {

bool CanReceive(const SceneObject& object) {
    return object.ActiveInHierarchy() && !object.IsBeingDestroyed() && !object.IsBuilding();
}

// What the narrowphase finds for a pair in one step, as it adds it to the pair's points.
class Findings final : public btManifoldResult {
public:
    using btManifoldResult::btManifoldResult;
    void addContactPoint(const btVector3& normalOnB, const btVector3& point,
                         btScalar depth) override {
        btManifoldResult::addContactPoint(normalOnB, point, depth);
        found = found || depth <= m_manifoldPtr->getContactBreakingThreshold();
    }
    bool found = false;
};

bool ClaimsOverlap(const btPersistentManifold& m) {
    for (int i = 0; i < m.getNumContacts(); ++i) {
        if (m.getContactPoint(i).getDistance() < 0) {
            return true;
        }
    }
    return false;
}

} // namespace

// Bullet keeps a pair's points while they move only along their own normal, however far,
// and drops them only with the pair, which its broadphase checks for parting a few pairs at
// a time, in steps where some box jumped; and a turned box's bounds reach well past its
// faces. A shape taken through the other in one step would go on touching from afar. So a
// pair's points stand only while the narrowphase finds the shapes within reach: when it
// finds nothing, points that still claim an overlap are gone. Points a little way apart
// stay, so resting contacts do not flicker.
void PhysicsWorld::Impl::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                      const btDispatcherInfo& info) {
    if (info.m_dispatchFunc != btDispatcherInfo::DISPATCH_DISCRETE) {
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        return;
    }
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!dispatcher.needsCollision(a, b)) {
        return; // both asleep: nothing has moved
    }
    const btCollisionObjectWrapper wa(nullptr, a->getCollisionShape(), a, a->getWorldTransform(),
                                      -1, -1);
    const btCollisionObjectWrapper wb(nullptr, b->getCollisionShape(), b, b->getWorldTransform(),
                                      -1, -1);
    if (pair.m_algorithm == nullptr) {
        pair.m_algorithm = dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    }
    if (pair.m_algorithm == nullptr) {
        return;
    }
    Findings findings(&wa, &wb);
    pair.m_algorithm->processCollision(&wa, &wb, info, &findings);
    btPersistentManifold* m = findings.getPersistentManifold();
    if (!findings.found && m != nullptr && ClaimsOverlap(*m)) {
        m->clearManifold();
    }
}

bool PhysicsWorld::Impl::MayPair(const Entry& a, const Entry& b) const {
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

bool PhysicsWorld::Impl::Reportable(const Entry& a, const Entry& b) const {
    // The pair passed the filter when it met; layers may have changed since.
    return MayPair(a, b);
}

void PhysicsWorld::Impl::Fill(Touch& t, Entry& a, Entry& b) {
    t.trigger = a.trigger || b.trigger;
    t.a = a.collider;
    t.b = b.collider;
    t.partyA = &a.Party();
    t.partyB = &b.Party();
}

void PhysicsWorld::Impl::CollectContacts() {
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
    auto before = [](std::uint64_t lo1, std::uint64_t hi1, std::uint64_t lo2, std::uint64_t hi2) {
        return lo1 != lo2 ? lo1 < lo2 : hi1 < hi2;
    };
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
        fresh.id = ++lastTouchId;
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

void PhysicsWorld::Impl::EndPair(const Touch& pair) {
    if (pair.trigger) {
        return; // nothing listens to trigger exits
    }
    Event ev;
    ev.kind = Event::Kind::ContactEnd;
    ev.pair = pair;
    ends.push_back(ev);
}

void PhysicsWorld::Impl::Dispatch() {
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
void PhysicsWorld::Impl::Deliver(const Event& ev, bool sideA) {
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
    report.id = ev.pair.id;
    report.other = otherParty;
    report.otherLayer = otherParty != nullptr ? otherParty->Layer() : 0;
    report.points.clear();
    if (ev.kind == Event::Kind::ContactBegin) {
        for (std::size_t i = ev.first; i < ev.first + ev.count; ++i) {
            const RawPoint& r = points[i];
            report.points.push_back(ContactPoint{
                sideA ? r.onA : r.onB, sideA ? r.normalTowardsA : -r.normalTowardsA, r.separation});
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

} // namespace Engine
