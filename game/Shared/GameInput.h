#pragma once

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Shared {

// The player's one finger (or the mouse) as one virtual cursor in screen pixels, published
// through four static callback lists.
class GameInput : public Engine::Component {
public:
    static inline Engine::Event<GameInput, glm::vec2> CursorPressedEvent;
    static inline Engine::Event<GameInput, glm::vec2> CursorPreparedEvent;
    static inline Engine::Event<GameInput, glm::vec2> CursorUpdatedEvent;
    static inline Engine::Event<GameInput> CursorReleasedEvent;

    // (declarations of the rest of the component follow)
};

} // namespace Shared
