#pragma once

#include <glm/glm.hpp>
#include <optional>

namespace Engine {

// The game's logical screen fitted, whole and undistorted, into a window of another shape:
// bars above and below (letterbox) or left and right (pillarbox), the picture centred.
// The game keeps laying out for the logical size, so a resize changes nothing it measured.
struct Letterbox {
    glm::ivec2 screen{1, 1};
    glm::ivec2 window{1, 1};
    // The picture's lower-left corner and size in window pixels, origin at the window's
    // bottom left (as GL's viewport wants it).
    glm::ivec2 origin{0, 0};
    glm::ivec2 size{1, 1};

    static Letterbox Fit(glm::ivec2 screen, glm::ivec2 window);

    // Window pixels per logical pixel.
    float Scale() const;
    // A window point (origin top left, as the window system gives it) as a logical screen
    // point (origin bottom left); none when it lies on a bar.
    std::optional<glm::vec2> ToScreen(glm::vec2 windowPoint) const;
    // The same, clamped to the picture's edge, for a finger that slides onto a bar.
    glm::vec2 ToScreenClamped(glm::vec2 windowPoint) const;
    // A logical screen point (origin bottom left) in window pixels (origin top left).
    glm::vec2 ToWindow(glm::vec2 screenPoint) const;
};

// The largest rectangle of the screen's aspect ratio inside `fraction` of `available`
// (the display's usable area), at least one pixel each way.
glm::ivec2 FitWindowSize(glm::ivec2 screen, glm::ivec2 available, float fraction);

} // namespace Engine
