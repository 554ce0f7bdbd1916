/*
 * Converts in both directions between SDL and the engine's own terms. PushScriptStep turns a
 * scripted step into SDL events or window requests, and TranslateSdlEvent turns an SDL event into
 * at most one HostEvent. Key, focus and mouse steps make a round trip: what the first pushes into
 * the queue comes back through the second once the platform polls. The fields filled in on the way
 * out therefore have to satisfy the filters on the way in. Neither function keeps state between
 * calls.
 */
#include "engine/host/window/SdlEvents.h"

namespace Engine {

namespace {

void PushWindowEvent(SDL_Window* window, Uint8 kind) {
    // Zeroed, so that fields not set here have a defined value. SDL copies the event into its
    // queue, so a local is enough.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window);
    e.window.event = kind;
    SDL_PushEvent(&e);
}

void PushKey(SDL_Window* window, SDL_Keycode key, SDL_Scancode code, Uint16 mod) {
    // A press and its release are queued together, so no key stays held. The zeroed repeat field
    // matters: TranslateSdlEvent drops a key press that is marked as a repeat.
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(window);
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
}

void PushMouse(SDL_Window* window, Uint32 type, glm::vec2 at) {
    SDL_Event e{};
    e.type = type;
    // SDL's mouse events carry whole points, so the fraction is cut off: 10.7 becomes 10.
    const int x = static_cast<int>(at.x);
    const int y = static_cast<int>(at.y);
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = SDL_GetWindowID(window);
        e.motion.x = x;
        e.motion.y = y;
        // Set for each scripted move, whether or not a press came before. TranslateSdlEvent does
        // not read it.
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        // `which` stays 0 from the zeroed event, so the event is not taken for SDL's mouse copy of
        // a touch, which would be ignored.
        e.button.windowID = SDL_GetWindowID(window);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

} // namespace

void PushScriptStep(SDL_Window* window, const WindowScript::Step& step) {
    switch (step.action) {
    case WindowScript::Action::Key:
        if (step.key == "escape") {
            PushKey(window, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE);
        } else if (step.key == "f2") {
            PushKey(window, SDLK_F2, SDL_SCANCODE_F2, KMOD_NONE);
        } else if (step.key == "f5") {
            PushKey(window, SDLK_F5, SDL_SCANCODE_F5, KMOD_NONE);
        } else {
            // Any other key name ends up here as Ctrl+Q, which translates to Quit. A new key name
            // needs its own branch above, or it closes the game.
            PushKey(window, SDLK_q, SDL_SCANCODE_Q, KMOD_LCTRL);
        }
        break;
    case WindowScript::Action::Focus:
        PushWindowEvent(window,
                        step.focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
        break;
    case WindowScript::Action::Minimise:
        SDL_MinimizeWindow(window);
        // Without a window manager nothing answers the request; say what one would.
        PushWindowEvent(window, SDL_WINDOWEVENT_MINIMIZED);
        break;
    case WindowScript::Action::Restore:
        SDL_RestoreWindow(window);
        // As with minimising, the event is pushed as well as requested. Where a window manager
        // does answer, Shown can be reported twice, so its receiver has to accept repeats.
        PushWindowEvent(window, SDL_WINDOWEVENT_RESTORED);
        break;
    case WindowScript::Action::Resize:
        // Only the window is asked here; no event of our own is pushed.
        SDL_SetWindowSize(window, step.size.x, step.size.y);
        break;
    case WindowScript::Action::MouseDown:
        PushMouse(window, SDL_MOUSEBUTTONDOWN, step.at);
        break;
    case WindowScript::Action::MouseMove:
        PushMouse(window, SDL_MOUSEMOTION, step.at);
        break;
    case WindowScript::Action::MouseUp:
        PushMouse(window, SDL_MOUSEBUTTONUP, step.at);
        break;
    case WindowScript::Action::Screenshot:
        break; // after the frame is drawn
    }
}

std::optional<HostEvent> TranslateSdlEvent(const SDL_Event& event, bool touch,
                                           glm::ivec2 windowPoints) {
    // With a touch screen the mouse is one more finger, with a number no finger has.
    constexpr int kMouseFinger = 1000;
    // Without a touch screen the mouse is pointer 0. SdlInput uses the same two numbers.
    const int mouse = touch ? kMouseFinger : 0;
    const glm::vec2 window(windowPoints);
    auto pointer = [](HostEvent::Kind kind, glm::vec2 at, int finger) {
        return HostEvent{kind, at, finger};
    };
    switch (event.type) {
    case SDL_QUIT:
        return HostEvent{HostEvent::Kind::Quit};
    case SDL_KEYDOWN: {
        // A held key makes SDL send further presses; without this test, holding F5 would ask for a
        // reload again and again.
        if (event.key.repeat != 0) {
            return std::nullopt;
        }
        const SDL_Keycode key = event.key.keysym.sym;
        // The mask accepts either Ctrl key. A plain q passes the tests below and gives no event.
        if (key == SDLK_q && (event.key.keysym.mod & KMOD_CTRL) != 0) {
            return HostEvent{HostEvent::Kind::Quit};
        }
        if (key == SDLK_ESCAPE) {
            return HostEvent{HostEvent::Kind::Escape};
        }
        if (key == SDLK_F1) {
            return HostEvent{HostEvent::Kind::DebugShapes};
        }
        if (key == SDLK_F2) {
            return HostEvent{HostEvent::Kind::FrameRateBox};
        }
        if (key == SDLK_F5) {
            return HostEvent{HostEvent::Kind::Reload};
        }
        return std::nullopt;
    }
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        // Losing the focus counts as hidden even while the window can still be seen. One minimise
        // may cause several of these events, each giving its own Hidden.
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            return HostEvent{HostEvent::Kind::Hidden};
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            return HostEvent{HostEvent::Kind::Shown};
        default:
            return std::nullopt;
        }
    // SDL also reports a touch as a mouse event of its own touch device: the finger is
    // heard once, as a finger.
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // The same filter serves press and release, so a pointer that was let through going down
        // is also let through coming up.
        if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID) {
            return std::nullopt;
        }
        return pointer(
            event.type == SDL_MOUSEBUTTONDOWN ? HostEvent::Kind::PointerDown
                                              : HostEvent::Kind::PointerUp,
            glm::vec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y)),
            mouse);
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) {
            return std::nullopt;
        }
        return pointer(
            HostEvent::Kind::PointerMove,
            glm::vec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)),
            mouse);
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        if (!touch) {
            return std::nullopt;
        }
        // The remaining case is motion. A finger at (0.5, 0.25) in a window of 800 by 600 points
        // is reported at (400, 150), the same units as the mouse.
        const HostEvent::Kind kind = event.type == SDL_FINGERDOWN ? HostEvent::Kind::PointerDown
                                     : event.type == SDL_FINGERUP ? HostEvent::Kind::PointerUp
                                                                  : HostEvent::Kind::PointerMove;
        // Fingers come in fractions of the window.
        return pointer(kind, glm::vec2(event.tfinger.x, event.tfinger.y) * window,
                       static_cast<int>(event.tfinger.fingerId));
    }
    default:
        return std::nullopt;
    }
}

} // namespace Engine
