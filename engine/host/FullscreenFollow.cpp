#include "engine/host/FullscreenFollow.h"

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
