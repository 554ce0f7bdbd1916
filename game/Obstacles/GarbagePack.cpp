/*
 * When a contact begins, the listed objects are hidden, the ragdoll is activated, and a force is
 * applied to it around the mean of the contact points. Each stage stands alone: the objects are
 * hidden even without a ragdoll, and the ragdoll is activated even when the contact has no points
 * to push from.
 */
#include "game/Obstacles/GarbagePack.h"

#include "engine/core/Log.h"

namespace Obstacles {

ENGINE_REGISTER_COMPONENT(GarbagePack, "Obstacles.GarbagePack",
                          "A pile of loose pieces that bursts apart when something runs into it.")

void GarbagePack::Reflect(Engine::Fields<GarbagePack>& f) {
    f.Field("_ragdoll", &GarbagePack::_ragdoll)
        .Field("_deactivateList", &GarbagePack::_deactivateList)
        .Field("_burstPower", &GarbagePack::_burstPower)
        .Field("_burstRadius", &GarbagePack::_burstRadius)
        .Range(0, 1000);
}

void GarbagePack::OnContactBegin(const Engine::ContactReport& collision) {
    for (const auto& ref : _deactivateList) {
        if (Engine::SceneObject* o = ref.Get()) {
            o->SetActive(false);
        }
    }
    Orvel::Director::Ragdoll* ragdoll = _ragdoll.Get();
    if (ragdoll == nullptr) {
        if (!_reportedNoRagdoll) {
            _reportedNoRagdoll = true;
            Engine::Log::Error("GarbagePack has no ragdoll to burst", this);
        }
        return;
    }
    ragdoll->SetActive(true);
    // Without a point there is no centre: the mean of nothing is not a position.
    if (collision.points.empty()) {
        return;
    }
    ragdoll->AddForce(_burstPower, GetMediumPoint(collision), _burstRadius);
}

// Needs at least one point, which the caller checks, since the sum is divided by their number.
// Points (0, 0, 0) and (2, 0, 4) give (1, 0, 2).
glm::vec3 GarbagePack::GetMediumPoint(const Engine::ContactReport& collision) {
    glm::vec3 sum(0.0f);
    for (const Engine::ContactPoint& p : collision.points) {
        sum += p.point;
    }
    return sum * (1.0f / static_cast<float>(collision.points.size()));
}

} // namespace Obstacles
