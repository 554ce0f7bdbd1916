#pragma once

#include "engine/input/InputDevice.h"
#include "engine/runtime/Runtime.h"

#include <glm/glm.hpp>
#include <vector>

namespace Engine {

class Canvas;
class SceneObject;

// The interface's share of the frame: pointer events from the input step go to the
// topmost element under the pointer that takes presses, and a change of screen size lays
// the canvases out again.
class UISystem final : public System {
public:
    explicit UISystem(Runtime& runtime);
    ~UISystem() override;
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    // The system of the runtime that is running, or none.
    static UISystem* Current();

    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);

    // The topmost active element under the point whose graphic takes presses, or none.
    SceneObject* Raycast(glm::vec2 screenPoint) const;
    // A pointer going down reaches the first pointer-down handler on the element hit or
    // above it; the same pointer coming up reaches that handler again, if it also handles
    // pointer-up and is still active.
    void Route(const PointerEvent& event);

    void PollInput() override;

private:
    // Lays every canvas out again when the screen has changed size since the last time.
    void LayOutForScreen();

    struct Press {
        int pointerId = 0;
        Ref<Component> handler;
    };

    Runtime& runtime_;
    std::vector<Canvas*> canvases_; // in creation order
    std::vector<Press> presses_;
    glm::ivec2 laidOutFor_;
    static UISystem* current_;
};

} // namespace Engine
