#pragma once

#include "engine/core/Runtime.h"

#include <filesystem>
#include <optional>
#include <string>

namespace Engine {

struct WindowOptions {
    int frames = 0; // 0: until the window is closed or the game quits
    glm::ivec2 size{540, 960};
    // Save a frame as a PNG: the file, and the frame number (counted from 0).
    std::optional<std::filesystem::path> screenshot;
    int screenshotFrame = 0;
    std::optional<std::filesystem::path> saveScene;
    // False keeps the device the runtime already has (a script) instead of the window's.
    bool windowInput = true;
    // Start with the debug view (F1) on.
    bool debugShapes = false;
};

// Why no window can be shown here (no display, a video driver that shows nothing, a window
// or OpenGL context that cannot be made), or nothing when one can.
std::optional<std::string> DisplayProblem();

// Plays in a resizable window: mouse and touch input, drawing of the renderers and the
// interface, the immediate-mode overlay, F1 for debug shapes. Frames last as long as they
// really take, paced to the target frame rate. Returns the process exit code.
int RunWindow(Runtime& runtime, const WindowOptions& options);

} // namespace Engine
