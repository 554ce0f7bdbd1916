#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/TypeRegistry.h"
#include "game/Orvel.Director/DeactivateType.h"

#include <glm/glm.hpp>
#include <vector>

namespace Orvel::Director {

// Switches a group of physics bodies between held (moved by animation or the scene) and
// limp (moved by the physics), and throws them with an explosion-like push.
class Ragdoll : public Engine::Component {
public:
    // True makes the group limp, false holds it; always applies the whole state.
    void SetActive(bool isActive);
    // Pushes every body away from `position`, fading to nothing at `radius`.
    void AddForce(float force, glm::vec3 position, float radius);

    void OnCreate() override;

    static void Reflect(Engine::Fields<Ragdoll>& f);

private:
    std::vector<Engine::Ref<Engine::Collider>> _colliders;
    std::vector<Engine::Ref<Engine::Rigidbody>> _rigidbody;
    std::vector<Engine::Ref<Engine::Component>> _deactivateList;
    bool _startActive = false;
    DeactivateType _deactivateType = DeactivateType::Disable;
};

} // namespace Orvel::Director
