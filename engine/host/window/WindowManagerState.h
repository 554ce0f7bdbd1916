#pragma once

#include <SDL.h>
#include <optional>

namespace Engine {

// The window's fullscreen state as the window manager has it, which may differ from SDL's
// own: SDL 2's window flags follow its own requests only, and on X11 a window manager that
// takes the window out of fullscreen (or puts it in) by itself changes nothing SDL reports.
// There the window manager's _NET_WM_STATE property is read (which needs the window
// system's own events, asked of SDL here); elsewhere SDL's flags are taken at each window
// event. Kept apart from the rest of the host because of the X11 headers' macros.
class WindowManagerState {
public:
    explicit WindowManagerState(SDL_Window* window);

    // Whether the window is fullscreen, when `event` is one that may tell of a change;
    // nothing otherwise.
    std::optional<bool> Fullscreen(const SDL_Event& event) const;

private:
    SDL_Window* window_;
    void* display_ = nullptr; // X11 only
    unsigned long xWindow_ = 0;
    unsigned long stateAtom_ = 0;
    unsigned long fullscreenAtom_ = 0;
};

} // namespace Engine
