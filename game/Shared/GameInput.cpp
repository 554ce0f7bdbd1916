/*
 * Joins two input paths: a pointer event on the component starts a press, and a poll of the touch
 * or mouse state, run every frame, carries it on and ends it. OnFrame runs the poll first, which
 * moves the target position and raises the events, and then brings the cursor to the target,
 * clamped to the drag rectangle. The pressed flag, the cursor position and the event lists are
 * static, so they outlast a single component until ResetStatics puts them back.
 */
#include "game/Shared/GameInput.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <limits>

namespace Shared {

ENGINE_REGISTER_COMPONENT(
    GameInput, "Shared.GameInput",
    "The player's finger, or the mouse, as one virtual cursor in screen pixels.")
namespace {
[[maybe_unused]] const bool kReset = Engine::RegisterStaticReset(&GameInput::ResetStatics);

glm::vec2 ScreenSize() {
    return glm::vec2(Engine::Runtime::Current().ScreenSize());
}
} // namespace

void GameInput::Reflect(Engine::Fields<GameInput>& f) {
    f.Field("_startShift", &GameInput::_startShift)
        .Field("_smoothed", &GameInput::_smoothed)
        .Field("_smoothCoef", &GameInput::_smoothCoef)
        .Field("_prepareTime", &GameInput::_prepareTime)
        .Field("_availableRect", &GameInput::_availableRect);
}

void GameInput::ResetStatics() {
    CursorPressedEvent.Clear();
    CursorPreparedEvent.Clear();
    CursorUpdatedEvent.Clear();
    CursorReleasedEvent.Clear();
    Instance.Reset();
    _IsPressed = false;
    _CursorPosition = {0, 0};
}

GameInput::GameInput() {
    OnUpdate.Subscribe<&Engine::DoNothing<>>();
}

glm::vec2 GameInput::CursorDelta() {
    const GameInput* input = Instance.Get();
    return input ? input->_cursorDelta : glm::vec2(0, 0);
}

float GameInput::PrepareProgress() {
    const GameInput* input = Instance.Get();
    return input ? input->Prepare() : 0.0f;
}

// Grows linearly with game time: a press at 10.0 with a prepare time of 0.5 ends at 10.5, so at
// 10.25 this gives 1 - 0.25 / 0.5 = 0.5.
float GameInput::Prepare() const {
    return 1.0f - (_prepareEndTime - Engine::Time::GameTime()) / _prepareTime;
}

void GameInput::OnCreate() {
    Instance = this;
    // The device is asked once: the per-frame step runs the chosen poll without asking again.
    if (Engine::Input::TouchSupported()) {
        OnUpdate.Subscribe<&GameInput::TouchInput>(this);
    } else if (Engine::Input::MousePresent()) {
        OnUpdate.Subscribe<&GameInput::MouseInput>(this);
    } else {
        Engine::Log::Error("No any supported input devices detected!", this);
    }
}

void GameInput::OnFirstFrame() {
    PrepareFragRect();
    PrepareShift();
}

void GameInput::PrepareFragRect() {
    if (Engine::RectTransform* rect = _availableRect.Get()) {
        const auto corners = rect->WorldCorners();
        const glm::vec3 c0 = corners[0];
        const glm::vec3 c2 = corners[2];
        // Corners 0 and 2 are taken as the lowest and highest corner; GetAvailablePos needs a
        // width and height that are not negative.
        _dragRect = {c0.x, c0.y, c2.x - c0.x, c2.y - c0.y};
    } else {
        // Without a rectangle to keep to, the cursor keeps to the screen.
        const glm::vec2 screen = ScreenSize();
        _dragRect = {0, 0, screen.x, screen.y};
        Engine::Log::Error("GameInput has no available rect; the cursor is kept on the screen",
                           this);
    }
    Engine::Log::Info("Draw drag rect " + _dragRect.ToString(), this);
}

void GameInput::PrepareShift() {
    const float height = static_cast<float>(Engine::Runtime::Current().ScreenSize().y);
    // Both axes scale by the height, so the offset keeps its direction on any aspect ratio: a
    // Delta of (0, 0.1) on a screen 1920 pixels high is 192 pixels up the y axis.
    _cursorDelta = _startShift.Delta * height;
    if (_IsPressed) {
        // A press held across a scene load did not go down on this scene's surface.
        OnReleased();
    }
    _isRelativePos = _startShift.IsRelativePosition;
    if (_startShift.StartPos != glm::vec2(0, 0)) {
        SetCursorPos(_startShift.StartPos);
    }
}

void GameInput::SetCursorPos(glm::vec2 newPos) {
    const glm::vec2 screen = ScreenSize();
    _CursorPosition = {newPos.x * screen.x, newPos.y * screen.y};
    // The target moves along, or the next UpdateCursorPosition would pull the cursor back to the
    // old one.
    _targetPosition = _CursorPosition;
}

void GameInput::OnFrame() {
    OnUpdate.Raise();
    UpdateCursorPosition();
}

void GameInput::TouchInput() {
    if (Engine::Input::TouchCount() == 0) {
        OnReleased();
    } else {
        OnPressed(Engine::Input::TouchPosition(0));
    }
}

void GameInput::MouseInput() {
    if (!Engine::Input::MouseButton(0)) {
        OnReleased();
    } else {
        OnPressed(Engine::Input::MousePosition());
    }
}

// Runs on every polled frame without a touch or button down, not just at the end of a press, so
// subscribers must bear repeated calls.
void GameInput::OnReleased() {
    _IsPressed = false;
    CursorReleasedEvent.Raise();
}

void GameInput::OnPressed(glm::vec2 position) {
    // The poll sees touches anywhere on the screen; only a press that OnPointerDown accepted may
    // drive the cursor.
    if (!_IsPressed) {
        return;
    }
    if (_isRelativePos) {
        _targetPosition += position - _prevPos;
        _prevPos = position;
    } else {
        _targetPosition = position + _cursorDelta;
    }
    if (_prepareEndTime < Engine::Time::GameTime()) {
        CursorPreparedEvent.Raise(_CursorPosition);
        // An end time that is never reached keeps the prepared event to one per press; the next
        // press sets a new one.
        _prepareEndTime = std::numeric_limits<float>::max();
    }
    // The position is the one from before this frame's UpdateCursorPosition, so listeners get a
    // new target's effect one frame later.
    CursorUpdatedEvent.Raise(_CursorPosition);
}

void GameInput::OnPointerDown(const Engine::PointerEventData& eventData) {
    if (_IsPressed && _pressPointerDown) {
        // A second finger: the first one drives, so nothing may jump to this one or start
        // a drag from it.
        return;
    }
    _pressPointer = eventData.pointerId;
    _pressPointerDown = true;
    const glm::vec2 q = eventData.position;
    _IsPressed = true;
    if (_isRelativePos) {
        // Drops any distance the cursor had not yet covered, and with _prevPos at the finger the
        // first poll adds only movement made since the press.
        _targetPosition = _CursorPosition;
        _prevPos = q;
    } else {
        _CursorPosition = GetAvailablePos(q + _cursorDelta);
    }
    _prepareEndTime = Engine::Time::GameTime() + _prepareTime;
    CursorPressedEvent.Raise(_CursorPosition);
}

// Does not end the press: the poll does that once no touch or button is left. It only lets a later
// pointer take over.
void GameInput::OnPointerUp(const Engine::PointerEventData& eventData) {
    if (eventData.pointerId == _pressPointer) {
        _pressPointerDown = false;
    }
}

void GameInput::UpdateCursorPosition() {
    glm::vec2 p = _targetPosition;
    if (_smoothed) {
        // With a coefficient of 10 and a frame of 0.02 s, t is 0.2, so a cursor at 100 with its
        // target at 200 moves to 120. The upper limit keeps a long frame from overshooting.
        const float t = std::clamp(Engine::Time::FrameTime() * _smoothCoef, 0.0f, 1.0f);
        p = _CursorPosition + (_targetPosition - _CursorPosition) * t;
    }
    // Only the cursor is clamped; the target may stay outside the rectangle.
    _CursorPosition = GetAvailablePos(p);
}

glm::vec2 GameInput::GetAvailablePos(glm::vec2 newPos) const {
    const float xMax = _dragRect.x + _dragRect.width;
    const float yMax = _dragRect.y + _dragRect.height;
    if (newPos.x < _dragRect.x) {
        newPos.x = _dragRect.x;
    } else if (newPos.x > xMax) {
        newPos.x = xMax;
    }
    if (newPos.y < _dragRect.y) {
        newPos.y = _dragRect.y;
    } else if (newPos.y > yMax) {
        newPos.y = yMax;
    }
    return newPos;
}

} // namespace Shared
