#pragma once

#include <filesystem>
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// A timeline of things that happen to the window rather than to the game: keys, focus,
// minimising, resizing, the mouse in window points, screenshots. The window host turns
// each into the window system's own event (or request), so the same code paths run as
// when a player does it; tests and the README's screenshots are made with it.
//   {"events": [{"frame": 60, "do": "key", "key": "escape"},
//               {"frame": 70, "do": "screenshot", "file": "paused.png"}]}
// An optional "frameSeconds" fixes every frame's game time. `frame` counts the frames the
// window shows, paused ones included. `do` is one of
// "key" ("escape", "ctrl+q", "f2" or "f5"), "focus" ("focused": true / false), "minimise",
// "restore", "resize" ("size": [w, h]), "mouse-down" / "mouse-move" / "mouse-up"
// ("at": [x, y] in window points, origin top left) and "screenshot" ("file").
struct WindowScript {
    enum class Action {
        Key,
        Focus,
        Minimise,
        Restore,
        Resize,
        MouseDown,
        MouseMove,
        MouseUp,
        Screenshot
    };
    struct Step {
        int frame = 0;
        Action action = Action::Key;
        std::string key;
        bool focused = false;
        glm::ivec2 size{0};
        glm::vec2 at{0};
        std::filesystem::path file;
    };
    std::vector<Step> steps; // in frame order
    // "frameSeconds": every frame lasts exactly this much game time, however long it really
    // takes (as headless), so a run on a busy machine plays the same; 0: real time.
    double frameSeconds = 0;

    // Throw ContentException naming the file, line, column and field of the first fault.
    static WindowScript Parse(std::string_view text, const std::string& fileLabel);
    static WindowScript Load(const std::filesystem::path& file);
};

} // namespace Engine
