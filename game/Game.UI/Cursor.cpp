/*
 * Shows a view object while a press is held and moves this component's own rect along with the
 * cursor. A press shows the view and starts listening for position updates; a release undoes both,
 * so updates cost nothing between presses.
 */
#include "game/Game.UI/Cursor.h"

#include "engine/ui/RectTransform.h"
#include "game/Shared/GameInput.h"

ENGINE_REGISTER_COMPONENT(Cursor, "Cursor",
                          "A marker that shows the input cursor while a press is held.")

using Shared::GameInput;

void Cursor::Reflect(Engine::Fields<Cursor>& f) {
    f.Field("_viewObj", &Cursor::_viewObj);
}

void Cursor::OnFirstFrame() {
    _myRect = GetComponent<Engine::RectTransform>();
    if (Engine::SceneObject* view = _viewObj.Get()) {
        // Hidden from the start, until the first press.
        view->SetActive(false);
    }
    GameInput::CursorPressedEvent.Subscribe<&Cursor::Activate>(this);
    GameInput::CursorReleasedEvent.Subscribe<&Cursor::Deactivate>(this);
}

void Cursor::OnDestroy() {
    GameInput::CursorPressedEvent.Unsubscribe<&Cursor::Activate>(this);
    GameInput::CursorReleasedEvent.Unsubscribe<&Cursor::Deactivate>(this);
    // The object may be destroyed while a press is held, when this subscription is still in place.
    GameInput::CursorUpdatedEvent.Unsubscribe<&Cursor::OnUpdate>(this);
}

void Cursor::Activate(glm::vec2) {
    // The press position is not used here; placing the marker is left to OnUpdate.
    GameInput::CursorUpdatedEvent.Subscribe<&Cursor::OnUpdate>(this);
    if (Engine::SceneObject* view = _viewObj.Get()) {
        view->SetActive(true);
    }
}

void Cursor::Deactivate() {
    // Released is raised every idle frame; only the first one has anything to undo, and
    // the later ones must not cost a new subscriber list each frame.
    if (GameInput::CursorUpdatedEvent.CountOf<&Cursor::OnUpdate>(this) > 0) {
        GameInput::CursorUpdatedEvent.Unsubscribe<&Cursor::OnUpdate>(this);
    }
    if (Engine::SceneObject* view = _viewObj.Get()) {
        view->SetActive(false);
    }
}

void Cursor::OnUpdate(glm::vec2 pos) {
    if (Engine::RectTransform* rect = _myRect.Get()) {
        // Moves the rect of this object, not the view, and sets z to 0 on every update.
        rect->GetTransform().SetPosition({pos.x, pos.y, 0});
    }
}
