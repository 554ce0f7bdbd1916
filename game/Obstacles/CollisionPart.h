#pragma once

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/physics/ContactReport.h"
#include "engine/scene/TypeRegistry.h"

namespace Obstacles {

// Put on each body part that has a collider: passes the beginning of every contact of the
// part with a solid on to whoever listens.
class CollisionPart : public Engine::Component {
public:
    Engine::CallbackList<const Engine::ContactReport&> EnterCollisionEvent;

    void OnContactBegin(const Engine::ContactReport& contact) override;
};

} // namespace Obstacles
