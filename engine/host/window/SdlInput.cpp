#include "engine/host/window/SdlInput.h"

namespace Engine {

SdlInput::SdlInput() : SimulatedInput(SDL_GetNumTouchDevices() > 0 ? Kind::Touch : Kind::Mouse) {}

void SdlInput::Handle(const SDL_Event& event, glm::ivec2 windowSize, glm::ivec2 screenSize) {
    // Window points to screen pixels (they differ on high-density displays).
    const glm::vec2 scale = glm::vec2(screenSize) / glm::vec2(glm::max(windowSize, glm::ivec2(1)));
    auto fromWindow = [&](int x, int y) {
        return glm::vec2(static_cast<float>(x) * scale.x,
                         static_cast<float>(screenSize.y) - static_cast<float>(y) * scale.y);
    };
    auto fromFinger = [&](float x, float y) {
        return glm::vec2(x * static_cast<float>(screenSize.x),
                         (1.0f - y) * static_cast<float>(screenSize.y));
    };
    const bool touch = GetKind() == Kind::Touch;
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
            Press(fromWindow(event.button.x, event.button.y), touch ? kMouseFinger : 0);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
            Release(touch ? kMouseFinger : 0);
        }
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID) {
            Move(fromWindow(event.motion.x, event.motion.y), touch ? kMouseFinger : 0);
        }
        break;
    case SDL_FINGERDOWN:
        if (touch) {
            Press(fromFinger(event.tfinger.x, event.tfinger.y),
                  static_cast<int>(event.tfinger.fingerId));
        }
        break;
    case SDL_FINGERMOTION:
        if (touch) {
            Move(fromFinger(event.tfinger.x, event.tfinger.y),
                 static_cast<int>(event.tfinger.fingerId));
        }
        break;
    case SDL_FINGERUP:
        if (touch) {
            Release(static_cast<int>(event.tfinger.fingerId));
        }
        break;
    default:
        break;
    }
}

} // namespace Engine
