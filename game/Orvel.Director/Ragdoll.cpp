/*
 * Switches a set of colliders, rigid bodies and other components between two states and pushes the
 * bodies. OnCreate applies the starting state through SetActive, the same path later callers use.
 * _deactivateType decides what happens to colliders and bodies, while the components in
 * _deactivateList are switched in every mode.
 */
#include "game/Orvel.Director/Ragdoll.h"

namespace Orvel::Director {

ENGINE_REGISTER_COMPONENT(Ragdoll, "Orvel.Director.Ragdoll",
                          "Switches a group of bodies between held and limp, and throws them.")

void Ragdoll::Reflect(Engine::Fields<Ragdoll>& f) {
    f.Field("_colliders", &Ragdoll::_colliders)
        .Field("_rigidbody", &Ragdoll::_rigidbody)
        .Field("_deactivateList", &Ragdoll::_deactivateList)
        .Field("_startActive", &Ragdoll::_startActive)
        .Field("_deactivateType", &Ragdoll::_deactivateType);
}

void Ragdoll::OnCreate() {
    SetActive(_startActive);
}

void Ragdoll::SetActive(bool isActive) {
    // Entries that name nothing (never set, or destroyed since) are passed over.
    switch (_deactivateType) {
    case DeactivateType::Disable:
        for (const auto& ref : _colliders) {
            if (Engine::Collider* c = ref.Get()) {
                c->SetEnabled(isActive);
            }
        }
        for (const auto& ref : _rigidbody) {
            if (Engine::Rigidbody* body = ref.Get()) {
                body->SetKinematic(!isActive);
            }
        }
        break;
    case DeactivateType::FreezeRigidbody:
        for (const auto& ref : _rigidbody) {
            if (Engine::Rigidbody* body = ref.Get()) {
                // This sets the body's whole constraint set, so limits placed on single axes
                // elsewhere do not survive a switch.
                body->SetConstraints(isActive ? Engine::FreezeNone : Engine::FreezeAll);
            }
        }
        break;
    case DeactivateType::DeactivateListOnly:
    // Numbers outside the enum, which the field codec lets through, land here too.
    default:
        break;
    }
    for (const auto& ref : _deactivateList) {
        if (Engine::Component* c = ref.Get()) {
            // The list runs opposite to the bodies: its components are on while the group is held
            // and off while it is limp.
            c->SetEnabled(!isActive);
        }
    }
}

// The state is not switched here. Kinematic bodies do not react to forces, so under Disable the
// group has to be made limp first.
void Ragdoll::AddForce(float force, glm::vec3 position, float radius) {
    for (const auto& ref : _rigidbody) {
        if (Engine::Rigidbody* body = ref.Get()) {
            body->AddExplosionForce(force, position, radius, 0.0f, Engine::ForceMode::Force);
        }
    }
}

} // namespace Orvel::Director
