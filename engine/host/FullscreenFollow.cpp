#include "engine/host/FullscreenFollow.h"

#include "engine/core/Log.h"

namespace Engine {

void FullscreenFollow::Requested(bool fullscreen, double now) {
    wanted_ = fullscreen;
    // Asking for what is shown sends nothing that would be answered, but a request still
    // in flight (on, then off again at once) is: its answer is on its way.
    if (fullscreen != shown_) {
        askedAt_ = now;
    }
}

std::optional<bool> FullscreenFollow::Reported(bool fullscreen, double now) {
    if (fullscreen == shown_) {
        return std::nullopt;
    }
    shown_ = fullscreen;
    // What the window system reports, whoever caused it: the log shows the game has seen
    // the window's state, which a look at the window alone cannot tell.
    Log::Debug(fullscreen ? "The window system shows the window fullscreen"
                          : "The window system shows the window windowed");
    if (fullscreen == wanted_) {
        askedAt_.reset();
        return std::nullopt;
    }
    if (askedAt_ && now - *askedAt_ < kAnswerSeconds) {
        return std::nullopt;
    }
    askedAt_.reset();
    wanted_ = fullscreen;
    return fullscreen;
}

} // namespace Engine
