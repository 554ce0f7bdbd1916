#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/physics/ContactReport.h"
#include "engine/scene/TypeRegistry.h"
#include "game/Orvel.Director/Ragdoll.h"

#include <glm/glm.hpp>
#include <vector>

namespace Obstacles {

// A pile of loose pieces that bursts apart from the point where something runs into it.
// Every new contact bursts it again.
class GarbagePack : public Engine::Component {
public:
    void OnContactBegin(const Engine::ContactReport& collision) override;

    static void Reflect(Engine::Fields<GarbagePack>& f);

private:
    static glm::vec3 GetMediumPoint(const Engine::ContactReport& collision);

    Engine::Ref<Orvel::Director::Ragdoll> _ragdoll;
    std::vector<Engine::Ref<Engine::SceneObject>> _deactivateList;
    float _burstPower = 500.0f;
    float _burstRadius = 5.0f;
    bool _reportedNoRagdoll = false;
};

} // namespace Obstacles
