/*
 * Holds the state of a pretend touch screen or mouse and changes it only at a poll. Press, Move
 * and Release put actions in a queue; Poll runs them in order through Apply, which updates the
 * touches or the mouse and appends a Down or Up event when something really went down or up. A
 * move changes a position without an event, so the game sees it by asking for positions. A derived
 * device can call Apply directly to act within its own poll.
 */
#include "engine/input/SimulatedInput.h"

#include <algorithm>

namespace Engine {

SimulatedInput::SimulatedInput(Kind kind) : kind_(kind) {
    // Room for every finger of two hands, so pressing never allocates in a frame.
    touches_.reserve(10);
    // Clearing the queue in Poll keeps this room, so it grows only when more than eight actions
    // wait for one poll.
    queued_.reserve(8);
}

void SimulatedInput::Press(glm::vec2 position, int finger) {
    queued_.push_back({ActionType::Press, finger, position});
}

void SimulatedInput::Move(glm::vec2 position, int finger) {
    queued_.push_back({ActionType::Move, finger, position});
}

void SimulatedInput::Release(int finger) {
    queued_.push_back({ActionType::Release, finger, {0, 0}});
}

// The index is a place in the list, not a finger: with fingers 3 and 7 down, 7 is at index 1 and
// moves to 0 once 3 lifts.
glm::vec2 SimulatedInput::TouchPosition(int index) const {
    if (index < 0 || index >= static_cast<int>(touches_.size())) {
        return {0, 0};
    }
    return touches_[static_cast<size_t>(index)].position;
}

bool SimulatedInput::IsDown(int finger) const {
    if (kind_ == Kind::Mouse) {
        return mouseHeld_;
    }
    return std::any_of(touches_.begin(), touches_.end(),
                       [finger](const Touch& t) { return t.finger == finger; });
}

glm::vec2 SimulatedInput::PositionOf(int finger) const {
    if (kind_ == Kind::Mouse) {
        return mousePosition_;
    }
    for (const Touch& t : touches_) {
        if (t.finger == finger) {
            return t.position;
        }
    }
    return {0, 0};
}

// A press and a release queued together both run in one poll. The touch is gone afterwards, so
// only the Down and Up events show that it happened.
void SimulatedInput::Poll(Runtime&, std::vector<PointerEvent>& events) {
    for (const Action& a : queued_) {
        Apply(a, events);
    }
    queued_.clear();
}

void SimulatedInput::Apply(const Action& action, std::vector<PointerEvent>& events) {
    if (kind_ == Kind::None) {
        return;
    }
    if (kind_ == Kind::Mouse) {
        switch (action.type) {
        case ActionType::Press:
            mousePosition_ = action.position;
            if (!mouseHeld_) {
                mouseHeld_ = true;
                events.push_back({PointerEvent::Kind::Down, PointerEvent::kMouse, mousePosition_});
            }
            break;
        case ActionType::Move:
            mousePosition_ = action.position;
            break;
        case ActionType::Release:
            if (mouseHeld_) {
                mouseHeld_ = false;
                events.push_back({PointerEvent::Kind::Up, PointerEvent::kMouse, mousePosition_});
            }
            break;
        }
        return;
    }
    auto it = std::find_if(touches_.begin(), touches_.end(),
                           [&](const Touch& t) { return t.finger == action.finger; });
    switch (action.type) {
    case ActionType::Press:
        // Keeps one entry per finger, which the searches by finger rely on.
        if (it == touches_.end()) {
            touches_.push_back({action.finger, action.position});
            events.push_back({PointerEvent::Kind::Down, action.finger, action.position});
        }
        break;
    case ActionType::Move:
        if (it != touches_.end()) {
            it->position = action.position;
        }
        break;
    case ActionType::Release:
        if (it != touches_.end()) {
            // The event must be made before the erase, since it reads the last position from the
            // entry being removed.
            events.push_back({PointerEvent::Kind::Up, action.finger, it->position});
            touches_.erase(it);
        }
        break;
    }
}

} // namespace Engine
