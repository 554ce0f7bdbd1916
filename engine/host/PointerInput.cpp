/*
 * Turns pointer events in window points into presses, moves and releases on the logical screen.
 * Presses that land on the picture are remembered in down_, and a release is passed on only for a
 * finger found there.
 */
#include "engine/host/PointerInput.h"

#include <algorithm>

namespace Engine {

PointerInput::PointerInput(Kind kind) : SimulatedInput(kind) {
    down_.reserve(12);
}

void PointerInput::Down(glm::vec2 windowPoint, int finger, const Letterbox& picture) {
    const auto at = picture.ToScreen(windowPoint);
    if (!at) {
        return;
    }
    if (std::find(down_.begin(), down_.end(), finger) == down_.end()) {
        down_.push_back(finger);
    }
    Press(*at, finger);
}

void PointerInput::Move(glm::vec2 windowPoint, int finger, const Letterbox& picture) {
    SimulatedInput::Move(picture.ToScreenClamped(windowPoint), finger);
}

void PointerInput::Up(int finger) {
    if (const auto it = std::find(down_.begin(), down_.end(), finger); it != down_.end()) {
        down_.erase(it);
        Release(finger);
    }
}

void PointerInput::ReleaseAll() {
    // Up erases the finger it is given, which is what ends this loop.
    while (!down_.empty()) {
        Up(down_.back());
    }
}

} // namespace Engine
