#include "game/Obstacles/CollisionPart.h"

namespace Obstacles {

ENGINE_REGISTER_COMPONENT(CollisionPart, "Obstacles.CollisionPart")

void CollisionPart::OnContactBegin(const Engine::ContactReport& contact) {
    EnterCollisionEvent.Raise(contact);
}

} // namespace Obstacles
