#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/scene/TypeRegistry.h"
#include "game/Running/ShiftChannel.h"

#include <glm/glm.hpp>

namespace Running {

// Shifts its object sideways (world x) while the player drags: a drag across the whole
// screen width moves it by `_speed` world units, clamped into the shift channel's
// corridor. Stops listening for good when the level fails or completes.
class Shifting : public Engine::Component {
public:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroy() override;

    // World units of sideways shift per pixel of horizontal drag.
    float ShiftPerPixel() const { return _relativeSpeed; }

    static void Reflect(Engine::Fields<Shifting>& f);

private:
    void StartMove(glm::vec2 cursorPos);
    void OnCursorUpdated(glm::vec2 cursorPos);
    void StopMove();
    void Deactivate();

    float _speed = 3.0f;
    Engine::Ref<ShiftChannel> _channel;
    float _relativeSpeed = 0.0f;
    glm::vec2 _lastCursorPos{0.0f};
    bool _reportedNoChannel = false;
};

} // namespace Running
