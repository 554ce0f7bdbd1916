/*
 * Forwards each contact's beginning unchanged and unfiltered to the part's listeners; which layers
 * matter is left to them.
 */
#include "game/Obstacles/CollisionPart.h"

namespace Obstacles {

ENGINE_REGISTER_COMPONENT(
    CollisionPart, "Obstacles.CollisionPart",
    "On a body part with a collider: passes its contacts with solids on to the collision meter.")

void CollisionPart::OnContactBegin(const Engine::ContactReport& contact) {
    EnterCollisionEvent.Raise(contact);
}

} // namespace Obstacles
