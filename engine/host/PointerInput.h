#pragma once

#include "engine/host/Letterbox.h"
#include "engine/input/SimulatedInput.h"

#include <vector>

namespace Engine {

// The window's mouse and touch screen as the game's input device: the host's pointer
// events, in window points, become presses, moves and releases of the simulated device, so
// both follow the same rules. With a touch screen the mouse acts as one more finger (the
// host gives it a number of its own), so both work on a laptop with a touch screen.
class PointerInput final : public SimulatedInput {
public:
    explicit PointerInput(Kind kind);
    // `picture` maps window points into the logical screen: a press on the bars around the
    // picture is no press, and a finger that slides onto them stays at the picture's edge.
    void Down(glm::vec2 windowPoint, int finger, const Letterbox& picture);
    void Move(glm::vec2 windowPoint, int finger, const Letterbox& picture);
    void Up(int finger);
    // Lifts every finger and the mouse button, as when the game is paused under them: the
    // release would otherwise never arrive.
    void ReleaseAll();

private:
    std::vector<int> down_;
};

} // namespace Engine
