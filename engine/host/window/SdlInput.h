#pragma once

#include "engine/host/Letterbox.h"
#include "engine/input/SimulatedInput.h"

#include <SDL.h>
#include <vector>

namespace Engine {

// The window's mouse and touch screen. SDL events are turned into presses, moves and
// releases of the simulated device, so both follow the same rules. With a touch screen
// the mouse acts as one more finger, so both work on a laptop with a touch screen.
class SdlInput final : public SimulatedInput {
public:
    SdlInput();
    // `picture` maps window points (SDL's mouse coordinates) into the logical screen: a
    // press on the bars around the picture is no press, and a finger that slides onto them
    // stays at the picture's edge.
    void Handle(const SDL_Event& event, const Letterbox& picture);
    // Lifts every finger and the mouse button, as when the game is paused under them: the
    // release would otherwise never arrive.
    void ReleaseAll();

private:
    static constexpr int kMouseFinger = 1000;
    void Down(glm::vec2 at, int finger);
    void Up(int finger);
    std::vector<int> down_;
};

} // namespace Engine
