#pragma once

#include <optional>

namespace Engine {

// Tells the window manager's own fullscreen changes (a key of its own, a title bar button,
// a rule) from the answers to the game's requests, so that the player's setting follows
// the first and is not flipped by the second. A request is answered some time later, and
// states reported meanwhile (an answer to an earlier request, the window manager's other
// properties changing) are not the window manager's doing; a request it never answers
// (no window manager, one that refuses) stops counting after `kAnswerSeconds`.
class FullscreenFollow {
public:
    static constexpr double kAnswerSeconds = 2.0;

    // The game asked the window system for `fullscreen` (every time the display settings
    // are applied, a request that changes nothing included).
    void Requested(bool fullscreen, double now);
    // The window system reports the window as `fullscreen` (as often as it says anything);
    // the new state when it changed by the window manager's own doing, for the setting to
    // follow, nothing otherwise.
    std::optional<bool> Reported(bool fullscreen, double now);

private:
    bool wanted_ = false;
    bool shown_ = false;            // windows open windowed
    std::optional<double> askedAt_; // a request not answered yet
};

} // namespace Engine
