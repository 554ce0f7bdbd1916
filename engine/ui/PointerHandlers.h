#pragma once

#include <glm/glm.hpp>

namespace Engine {

class SceneObject;

// What an interface element hears about a pointer. Valid only during the call.
struct PointerEventData {
    glm::vec2 position{0}; // pixels, origin at the bottom left
    int pointerId = 0;     // the finger, or -1 for the mouse
    // The topmost element under the pointer that takes presses, or none.
    SceneObject* hit = nullptr;
};

// A component that hears a pointer going down on its element. The press goes to the
// topmost element under the pointer that takes presses; the first component found on it,
// or else on its parents, that handles pointer-down receives it.
class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& eventData) = 0;
};

// A pointer-down handler that also hears that pointer come up again, wherever it is then.
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& eventData) = 0;
};

} // namespace Engine
