#pragma once

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/physics/ContactReport.h"
#include "engine/physics/LayerMask.h"
#include "engine/scene/TypeRegistry.h"
#include "game/Obstacles/CollisionPart.h"
#include "game/Orvel.Director/Ragdoll.h"

#include <glm/glm.hpp>
#include <optional>
#include <vector>

namespace Obstacles {

// Decides what a hit does to the character: a contact of any linked body part with an
// object on a layer of `_collisionMask` fails the level and throws the ragdoll forward and
// away from the point of impact, every time, also after the level has failed.
//
// It also carries a timed shock state (`ShockEvent` ... `RestoreEvent`) that no contact
// enters; content can enter and renew it through the operations "UpdateShock" and
// "UpdateTimer".
class CollisionMeter : public Engine::Component {
public:
    using Event = Engine::Event<CollisionMeter>;
    Event ShockEvent;
    Event RestoreEvent;

    CollisionMeter();

    bool Shocked() const { return _shocked; }
    // Where the last hit touched the character (its first contact point), once there was a
    // hit with a point.
    const std::optional<glm::vec3>& LastImpact() const { return _lastImpact; }

    void OnFirstFrame() override;
    void OnFrame() override;

    static void Reflect(Engine::Fields<CollisionMeter>& f);

private:
    void OnPartCollision(const Engine::ContactReport& collision);
    void UpdateShock();
    void UpdateTimer();
    void SetShocked();
    void CheckShock();
    bool CheckLayer(int layer) const;

    std::vector<Engine::Ref<CollisionPart>> _linkedParts;
    float _cooldown = 0.5f;
    Engine::LayerMask _collisionMask;
    Engine::Ref<Orvel::Director::Ragdoll> _ragdoll;
    float _forwardForce = 300.0f;
    float _collisionForce = 300.0f;
    float _restoreTime = 0.0f;
    // Run once a frame; never empty. Holds CheckShock while shocked.
    Engine::CallbackList<> OnUpdate;
    bool _shocked = false;
    bool _reportedNoRagdoll = false;
    std::optional<glm::vec3> _lastImpact;
};

} // namespace Obstacles
