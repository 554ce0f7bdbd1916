#pragma once

#include "engine/core/Component.h"

namespace Shared {

// Marks the player character; registers itself with the level hub on creation.
class Player : public Engine::Component {
public:
    void OnCreate() override;
};

} // namespace Shared
