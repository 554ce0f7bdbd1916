/*
 * Fits a logical screen into a window and maps points between the two. Fit works out the picture's
 * origin and size once and the conversions only read them, so a new window size needs a new Fit.
 * Window points count y from the top and the picture from the bottom, hence the flip in each
 * conversion.
 */
#include "engine/host/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace Engine {

Letterbox Letterbox::Fit(glm::ivec2 screen, glm::ivec2 window) {
    Letterbox box;
    box.screen = glm::max(screen, glm::ivec2(1));
    box.window = glm::max(window, glm::ivec2(1));
    const glm::vec2 s(box.screen);
    const glm::vec2 w(box.window);
    // The tighter axis decides: a 100x200 screen in a 400x400 window gets min(4, 2) = 2, a 200x400
    // picture with its origin at (100, 0).
    const float scale = std::min(w.x / s.x, w.y / s.y);
    box.size = glm::clamp(glm::ivec2(glm::round(s * scale)), glm::ivec2(1), box.window);
    box.origin = (box.window - box.size) / 2;
    return box;
}

float Letterbox::Scale() const {
    return static_cast<float>(size.y) / static_cast<float>(screen.y);
}

glm::vec2 Letterbox::ToScreenClamped(glm::vec2 windowPoint) const {
    const glm::vec2 fromBottom(windowPoint.x, static_cast<float>(window.y) - windowPoint.y);
    const glm::vec2 inPicture = (fromBottom - glm::vec2(origin)) / glm::vec2(size);
    return glm::clamp(inPicture, glm::vec2(0), glm::vec2(1)) * glm::vec2(screen);
}

std::optional<glm::vec2> Letterbox::ToScreen(glm::vec2 windowPoint) const {
    const glm::vec2 fromBottom(windowPoint.x, static_cast<float>(window.y) - windowPoint.y);
    const glm::vec2 inPicture = (fromBottom - glm::vec2(origin)) / glm::vec2(size);
    // Both edges count as inside, so a point on the right edge gives x = screen.x.
    if (inPicture.x < 0 || inPicture.y < 0 || inPicture.x > 1 || inPicture.y > 1) {
        return std::nullopt;
    }
    return inPicture * glm::vec2(screen);
}

glm::vec2 Letterbox::ToWindow(glm::vec2 screenPoint) const {
    const glm::vec2 fromBottom =
        glm::vec2(origin) + screenPoint / glm::vec2(screen) * glm::vec2(size);
    return {fromBottom.x, static_cast<float>(window.y) - fromBottom.y};
}

glm::ivec2 FitWindowSize(glm::ivec2 screen, glm::ivec2 available, float fraction) {
    const glm::vec2 room = glm::vec2(glm::max(available, glm::ivec2(1))) * fraction;
    const glm::vec2 s(glm::max(screen, glm::ivec2(1)));
    const float scale = std::min(room.x / s.x, room.y / s.y);
    // Rounded down to stay within the room; only the one-pixel minimum can exceed it.
    return glm::max(glm::ivec2(glm::floor(s * scale)), glm::ivec2(1));
}

} // namespace Engine
