#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

namespace Obstacles {

// Marks an obstacle object in the level. What a contact with it does is decided by the
// layer it lies on, not by this marker.
class Obstacle : public Engine::Component {};

} // namespace Obstacles
