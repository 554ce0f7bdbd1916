/*
 * Sweeps a sphere through the physics world and reports the nearest collider in its way.
 * SphereCast flushes pending entries first, so colliders still waiting to enter can be hit, then
 * gives Bullet a callback that filters candidates by entry, trigger and layer. The hit object
 * leads back to its entry, and from there to the collider.
 */
#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/BulletMath.h"

#include <algorithm>

namespace Engine {

namespace {

// Casts longer than this are cut: Bullet's sweep needs finite end points.
constexpr float kMaxCastDistance = 1e5f;

} // namespace

// Sees the colliders on the mask's layers, and triggers only when asked.
struct PhysicsWorld::Impl::SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btVector3& from, const btVector3& to, LayerMask m, bool triggers)
        : ClosestConvexResultCallback(from, to), mask(m), hitTriggers(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Entry* e = EntryOf(proxy);
        // An entry retired during an unload keeps its proxy but has lost its collider, so it is
        // passed over here.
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
            // Returning the closest fraction unchanged keeps the sweep's reach, so colliders
            // farther along are still found.
            return m_closestHitFraction;
        }
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }
    LayerMask mask;
    bool hitTriggers;
};

bool PhysicsWorld::Impl::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction,
                                    RaycastHit& hit, float maxDistance, LayerMask mask,
                                    bool hitTriggers) {
    const float length = glm::length(direction);
    // The negated comparisons also turn away NaN, which a plain "length <= 0" would let through.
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
    // The fraction is of the capped distance, not of maxDistance: 0.25 of a 40 unit sweep is 10.
    hit.distance = cb.m_closestHitFraction * distance;
    hit.collider = e != nullptr ? e->collider : nullptr;
    return true;
}

} // namespace Engine
