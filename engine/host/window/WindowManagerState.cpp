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
        bool fullscreen = false;
        // The whole list, a piece at a time: the fullscreen state may stand anywhere in it,
        // after any number of other states. A list longer than any window manager keeps is
        // read no further than kMaxStates.
        constexpr long kPiece = 64;
        constexpr long kMaxStates = 4096;
        for (long offset = 0; offset < kMaxStates && !fullscreen;) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, xWindow_, stateAtom_, offset, kPiece, False, XA_ATOM,
                                   &type, &format, &count, &after, &data) != Success) {
                break;
            }
            const bool atoms = type == XA_ATOM && format == 32 && data != nullptr;
            if (atoms) {
                // Format 32 comes as longs, whatever the size of the server's items.
                const auto* states = reinterpret_cast<const Atom*>(data);
                for (unsigned long i = 0; i < count; ++i) {
                    fullscreen = fullscreen || states[i] == fullscreenAtom_;
                }
            }
            if (data != nullptr) {
                XFree(data);
            }
            if (!atoms || after == 0 || count == 0) {
                break;
            }
            offset += static_cast<long>(count); // in 32-bit units, one per atom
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
