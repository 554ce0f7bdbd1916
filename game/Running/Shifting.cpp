#include "game/Running/Shifting.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/runtime/Runtime.h"
#include "game/Shared/GameInput.h"
#include "game/Shared/LevelInfo.h"

namespace Running {

ENGINE_REGISTER_COMPONENT(
    Shifting, "Running.Shifting",
    "Shifts its object sideways as the player drags, within the shift channel.")

using Shared::GameInput;
using Shared::LevelInfo;

void Shifting::Reflect(Engine::Fields<Shifting>& f) {
    f.Field("_speed", &Shifting::_speed).Field("_channel", &Shifting::_channel);
}

void Shifting::OnCreate() {
    // Read once: a later change of screen size keeps the sensitivity of the start.
    const float width = static_cast<float>(Engine::Runtime::Current().ScreenSize().x);
    _relativeSpeed = _speed / width;
}

void Shifting::OnFirstFrame() {
    GameInput::CursorPressedEvent.Subscribe<&Shifting::StartMove>(this);
    GameInput::CursorReleasedEvent.Subscribe<&Shifting::StopMove>(this);
    LevelInfo::LevelFailedEvent.Subscribe<&Shifting::Deactivate>(this);
    LevelInfo::LevelCompletedEvent.Subscribe<&Shifting::Deactivate>(this);
}

void Shifting::OnDestroy() {
    Deactivate();
    LevelInfo::LevelFailedEvent.Unsubscribe<&Shifting::Deactivate>(this);
    LevelInfo::LevelCompletedEvent.Unsubscribe<&Shifting::Deactivate>(this);
}

void Shifting::StartMove(glm::vec2 cursorPos) {
    _lastCursorPos = cursorPos;
    // A second finger raises the pressed event again while the first is held. A second
    // entry would outlive the one that Deactivate takes out and keep shifting after the
    // level ends.
    if (GameInput::CursorUpdatedEvent.CountOf<&Shifting::OnCursorUpdated>(this) == 0) {
        GameInput::CursorUpdatedEvent.Subscribe<&Shifting::OnCursorUpdated>(this);
    }
}

void Shifting::OnCursorUpdated(glm::vec2 cursorPos) {
    const float dx = cursorPos.x - _lastCursorPos.x;
    _lastCursorPos = cursorPos;
    Engine::Transform& t = GetTransform();
    glm::vec3 p = t.Position() + glm::vec3(dx * _relativeSpeed, 0, 0);
    if (const ShiftChannel* channel = _channel.Get()) {
        p = channel->Adjust(p);
    } else if (!_reportedNoChannel) {
        _reportedNoChannel = true;
        Engine::Log::Warning("Shifting has no shift channel; the shift is not limited", this);
    }
    t.SetPosition(p);
}

void Shifting::StopMove() {
    // Raised every frame while the pointer is up: only touch the list when there is
    // something to take out, since every change of a list builds a new one.
    if (GameInput::CursorUpdatedEvent.CountOf<&Shifting::OnCursorUpdated>(this) > 0) {
        GameInput::CursorUpdatedEvent.Unsubscribe<&Shifting::OnCursorUpdated>(this);
    }
}

void Shifting::Deactivate() {
    GameInput::CursorPressedEvent.Unsubscribe<&Shifting::StartMove>(this);
    GameInput::CursorReleasedEvent.Unsubscribe<&Shifting::StopMove>(this);
    StopMove();
}

} // namespace Running
