#pragma once

#include "engine/core/Runtime.h"
#include "engine/host/LevelRestart.h"
#include "engine/host/WindowScript.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

struct WindowOptions {
    int frames =
        0; // frames shown (paused ones too); 0: until the window is closed or the game quits
    // The window's size in points; (0, 0) opens the largest rectangle of the screen's
    // aspect ratio within 85 % of the display's usable area, centred on it.
    glm::ivec2 size{0, 0};
    // Save a frame as a PNG: the file, and the frame number (counted from 0).
    std::optional<std::filesystem::path> screenshot;
    int screenshotFrame = 0;
    std::optional<std::filesystem::path> saveScene;
    // False keeps the device the runtime already has (a script) instead of the window's.
    bool windowInput = true;
    // Start with the debug view (F1) on.
    bool debugShapes = false;
    // Things that happen to the window (keys, focus, resizing, the mouse, screenshots).
    std::optional<WindowScript> script;
    // Game frame i (paused frames do not count) lasts frameSeconds[i], as a recorded run
    // had it, instead of the time it really takes; the frames after them are measured.
    std::vector<double> frameSeconds;
    // The pause menu's "Restart level"; without one the active scene is loaded again.
    RestartLevelCall restartLevel;
    // A recorded run's menu restarts, carried out before these game frames, in order.
    std::vector<int> restartFrames;
};

// Why no window can be shown here (no display, a video driver that shows nothing, a window
// or OpenGL context that cannot be made), or nothing when one can.
std::optional<std::string> DisplayProblem();

// Plays in a resizable window: mouse and touch input, drawing of the renderers and the
// interface, the immediate-mode overlay, F1 for debug shapes, Esc for the pause menu,
// Ctrl+Q to quit. The game's logical screen keeps its size and is letterboxed into the
// window. Frames last as long as they really take, paced to the player's frame cap (by
// default the game's target rate) with vsync. Returns the process exit code.
int RunWindow(Runtime& runtime, const WindowOptions& options);

} // namespace Engine
