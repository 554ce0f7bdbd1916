/*
 * Feeds SDL's mouse and finger events to the simulated input device as presses, moves and releases
 * in logical screen coordinates. Handle maps each position through the letterbox and passes
 * presses and releases to Down and Up, which keep down_, the list of pointers now pressed. That
 * list decides whether a release counts and lets ReleaseAll lift whatever is still held.
 */
#include "engine/host/window/SdlInput.h"

#include <algorithm>

namespace Engine {

// Touch or mouse is settled once, at construction; Handle goes by it for each event.
SdlInput::SdlInput() : SimulatedInput(SDL_GetNumTouchDevices() > 0 ? Kind::Touch : Kind::Mouse) {
    down_.reserve(12);
}

void SdlInput::Down(glm::vec2 at, int finger) {
    // A second press of a finger already down is passed on, but listed once, so one Up is enough
    // to clear it.
    if (std::find(down_.begin(), down_.end(), finger) == down_.end()) {
        down_.push_back(finger);
    }
    Press(at, finger);
}

void SdlInput::Up(int finger) {
    // A release without a listed press is dropped. This covers a press that began on the bars, and
    // the real release that arrives after ReleaseAll has already lifted the finger.
    if (const auto it = std::find(down_.begin(), down_.end(), finger); it != down_.end()) {
        down_.erase(it);
        Release(finger);
    }
}

void SdlInput::ReleaseAll() {
    while (!down_.empty()) {
        // Up removes the finger from the list, which is what ends the loop.
        Up(down_.back());
    }
}

void SdlInput::Handle(const SDL_Event& event, const Letterbox& picture) {
    const glm::vec2 window(picture.window);
    auto fromFinger = [&](float x, float y) { return glm::vec2(x, y) * window; };
    const bool touch = GetKind() == Kind::Touch;
    const int mouse = touch ? kMouseFinger : 0;
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
            const glm::vec2 at(static_cast<float>(event.button.x),
                               static_cast<float>(event.button.y));
            // ToScreen gives nothing for a point on the bars, so no press starts there.
            if (const auto screen = picture.ToScreen(at)) {
                Down(*screen, mouse);
            }
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
            // No position is needed, so a release over the bars still ends the press.
            Up(mouse);
        }
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID) {
            // Moves are sent whether or not the button is held.
            Move(picture.ToScreenClamped(glm::vec2(static_cast<float>(event.motion.x),
                                                   static_cast<float>(event.motion.y))),
                 mouse);
        }
        break;
    case SDL_FINGERDOWN:
        if (touch) {
            if (const auto screen =
                    picture.ToScreen(fromFinger(event.tfinger.x, event.tfinger.y))) {
                Down(*screen, static_cast<int>(event.tfinger.fingerId));
            }
        }
        break;
    case SDL_FINGERMOTION:
        if (touch) {
            Move(picture.ToScreenClamped(fromFinger(event.tfinger.x, event.tfinger.y)),
                 static_cast<int>(event.tfinger.fingerId));
        }
        break;
    case SDL_FINGERUP:
        if (touch) {
            Up(static_cast<int>(event.tfinger.fingerId));
        }
        break;
    default:
        break;
    }
}

} // namespace Engine
