#pragma once

#include "engine/input/SimulatedInput.h"

#include <SDL.h>

namespace Engine {

// The window's mouse and touch screen. SDL events are turned into presses, moves and
// releases of the simulated device, so both follow the same rules. With a touch screen
// the mouse acts as one more finger, so both work on a laptop with a touch screen.
class SdlInput final : public SimulatedInput {
public:
    SdlInput();
    // `height` turns SDL's top-left origin into the engine's bottom-left one.
    void Handle(const SDL_Event& event, glm::ivec2 windowSize, glm::ivec2 screenSize);

private:
    static constexpr int kMouseFinger = 1000;
};

} // namespace Engine
