#pragma once

// The SDL window host: SDL2 for the window, its events, sound (SDL_mixer) and rumble, an
// OpenGL 3.3 core context for the shared GL drawing (engine/host/gl). Linked into the
// program only; tests and benchmarks need no display. Limits: one window, the first
// display's usable area for its opening size, the mouse and touch screens SDL reports.
// Everything that is not SDL (pausing, the menu, input mapping, frame times, scripts,
// screenshots) is the frame driver's (engine/host/FrameDriver).

#include "engine/host/FrameDriver.h"
#include "engine/runtime/Runtime.h"

#include <glm/glm.hpp>
#include <optional>
#include <string>

namespace Engine {

struct WindowOptions : HostOptions {
    // The window's size in points; (0, 0) opens the largest rectangle of the screen's
    // aspect ratio within 85 % of the display's usable area, centred on it.
    glm::ivec2 size{0, 0};
    // False keeps the device the runtime already has (a script) instead of the window's.
    bool windowInput = true;
    // Start with the debug view (F1) on.
    bool debugShapes = false;
};

// Why no window can be shown here (no display, a video driver that shows nothing, a window
// or OpenGL context that cannot be made), or nothing when one can.
std::optional<std::string> DisplayProblem();

// Plays in a resizable window: mouse and touch input, drawing of the renderers and the
// interface, the immediate-mode overlay, F1 for debug shapes, Esc for the pause menu,
// Ctrl+Q to quit. The game's logical screen keeps its size and is letterboxed into the
// window. Frames last as long as they really take, paced to the player's frame cap (by
// default the game's target rate) with vsync. Ctrl-C and SIGTERM close the window as a
// quit does, unless `stopSignal` is given: then they are the caller's. Returns the process
// exit code.
int RunWindow(Runtime& runtime, const WindowOptions& options);

} // namespace Engine
