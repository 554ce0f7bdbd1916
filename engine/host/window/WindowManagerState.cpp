#include "engine/host/window/WindowManagerState.h"

#include <SDL_syswm.h>

namespace Engine {

WindowManagerState::WindowManagerState(SDL_Window* window) : window_(window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        display_ = info.info.x11.display;
        xWindow_ = info.info.x11.window;
        stateAtom_ = XInternAtom(info.info.x11.display, "_NET_WM_STATE", False);
        fullscreenAtom_ = XInternAtom(info.info.x11.display, "_NET_WM_STATE_FULLSCREEN", False);
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
#endif
}

std::optional<bool> WindowManagerState::Fullscreen(const SDL_Event& event) const {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (display_ != nullptr) {
        if (event.type != SDL_SYSWMEVENT || event.syswm.msg->subsystem != SDL_SYSWM_X11) {
            return std::nullopt;
        }
        const XEvent& x = event.syswm.msg->msg.x11.event;
        if (x.type != PropertyNotify || x.xproperty.window != xWindow_ ||
            x.xproperty.atom != stateAtom_) {
            return std::nullopt;
        }
        // The property as it is now, which may be newer than this event: states between
        // are skipped, never reported out of order.
        auto* display = static_cast<Display*>(display_);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        bool fullscreen = false;
        if (XGetWindowProperty(display, xWindow_, stateAtom_, 0, 64, False, XA_ATOM, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr) {
            if (type == XA_ATOM && format == 32) {
                const auto* atoms = reinterpret_cast<const Atom*>(data);
                for (unsigned long i = 0; i < count; ++i) {
                    fullscreen = fullscreen || atoms[i] == fullscreenAtom_;
                }
            }
            XFree(data);
        }
        return fullscreen;
    }
#endif
    if (event.type != SDL_WINDOWEVENT) {
        return std::nullopt;
    }
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

} // namespace Engine
