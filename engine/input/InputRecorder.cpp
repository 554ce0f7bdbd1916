#include "engine/input/InputRecorder.h"

#include "engine/core/Time.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <fmt/format.h>
#include <iterator>

namespace Engine {

namespace {

// Room for an hour at 60 frames a second when the length of the run is not known.
constexpr int kDefaultReserve = 60 * 60 * 60;

// A position as the script reader reads it back bit for bit: the float's exact value as a
// double (its shortest text as a float could round differently on the way through a
// double).
void AppendAt(std::string& out, glm::vec2 at) {
    fmt::format_to(std::back_inserter(out), "[{}, {}]", static_cast<double>(at.x),
                   static_cast<double>(at.y));
}

} // namespace

InputRecorder::InputRecorder(bool keepFrameTimes, int expectedFrames)
    : keepFrameTimes_(keepFrameTimes) {
    const size_t room = static_cast<size_t>(expectedFrames > 0 ? expectedFrames : kDefaultReserve);
    // A finger held and moving gives about one step a frame.
    steps_.reserve(room);
    if (keepFrameTimes_) {
        frameSeconds_.reserve(room);
    }
    held_.reserve(12);
}

InputRecorder::Held* InputRecorder::Find(int pointerId) {
    const auto it = std::find_if(held_.begin(), held_.end(),
                                 [pointerId](const Held& h) { return h.pointerId == pointerId; });
    return it == held_.end() ? nullptr : &*it;
}

// The script numbers fingers from 0, the lowest free one on each press: the device's own
// ids (SDL's are large and may be negative) mean nothing to a replay.
int InputRecorder::FreeFinger() const {
    for (int finger = 0;; ++finger) {
        if (std::none_of(held_.begin(), held_.end(),
                         [finger](const Held& h) { return h.finger == finger; })) {
            return finger;
        }
    }
}

void InputRecorder::MoveTo(int frame, int finger, glm::vec2& where, glm::vec2 at) {
    if (where != at) {
        steps_.push_back({frame, Action::Move, finger, at});
        where = at;
    }
}

void InputRecorder::Record(const InputDevice& device, const std::vector<PointerEvent>& events) {
    const int frame = Time::FrameCount();
    if (frames_ == 0) {
        // A script has one device; the kind the game saw at the start is the one replayed.
        touch_ = device.TouchSupported();
        none_ = !touch_ && !device.MousePresent();
    }
    ++frames_;
    lastFrame_ = frame;
    if (keepFrameTimes_) {
        frameSeconds_.push_back(Time::FrameSeconds());
    }
    if (none_) {
        return;
    }
    for (const PointerEvent& e : events) {
        assert(std::isfinite(e.position.x) && std::isfinite(e.position.y));
        if (!touch_) {
            if (e.pointerId != PointerEvent::kMouse) {
                continue;
            }
            if (e.kind == PointerEvent::Kind::Down) {
                steps_.push_back({frame, Action::Press, 0, e.position});
                mouse_ = e.position;
            } else {
                // A replay lifts the button where the mouse is: put it where it came up.
                MoveTo(frame, 0, mouse_, e.position);
                steps_.push_back({frame, Action::Release, 0, mouse_});
            }
            continue;
        }
        if (e.kind == PointerEvent::Kind::Down) {
            if (Find(e.pointerId) == nullptr) {
                const int finger = FreeFinger();
                held_.push_back({e.pointerId, finger, e.position});
                steps_.push_back({frame, Action::Press, finger, e.position});
            }
        } else if (Held* held = Find(e.pointerId)) {
            MoveTo(frame, held->finger, held->at, e.position);
            steps_.push_back({frame, Action::Release, held->finger, held->at});
            held_.erase(held_.begin() + (held - held_.data()));
        }
    }
    // Moves give no event: what counts is where the pointers are when the game looks.
    if (touch_) {
        const size_t n = std::min(held_.size(), static_cast<size_t>(device.TouchCount()));
        for (size_t i = 0; i < n; ++i) {
            MoveTo(frame, held_[i].finger, held_[i].at, device.TouchPosition(static_cast<int>(i)));
        }
    } else {
        MoveTo(frame, 0, mouse_, device.MousePosition());
    }
}

void InputRecorder::RecordRestart() {
    steps_.push_back({Time::FrameCount(), Action::Restart, 0, {0, 0}});
}

std::string InputRecorder::ScriptText() const {
    std::string out;
    out.reserve(64 + steps_.size() * 48 + frameSeconds_.size() * 20);
    fmt::format_to(std::back_inserter(out), "{{\"device\": \"{}\", \"units\": \"pixels\",",
                   touch_ ? "touch" : (none_ ? "none" : "mouse"));
    if (keepFrameTimes_) {
        // Each frame's length in seconds, frame 0 first, exactly as the run had them.
        out += "\n\"frameSeconds\": [";
        for (size_t i = 0; i < frameSeconds_.size(); ++i) {
            fmt::format_to(std::back_inserter(out), "{}{}",
                           i == 0 ? "" : (i % 8 == 0 ? ",\n" : ", "), frameSeconds_[i]);
        }
        out += "],";
    }
    out += "\n\"events\": [";
    const char* separator = "\n";
    // A restart chosen after the last frame (the run ended before another ran) is written
    // after the quit: a replay's host carries out a frame's restarts before it stops.
    bool quitWritten = frames_ == 0;
    const auto writeQuit = [&] {
        out += separator;
        separator = ",\n";
        fmt::format_to(std::back_inserter(out), "  {{\"frame\": {}, \"do\": \"quit\"}}",
                       lastFrame_);
        quitWritten = true;
    };
    for (const Step& s : steps_) {
        if (!quitWritten && s.frame > lastFrame_) {
            writeQuit();
        }
        out += separator;
        separator = ",\n";
        fmt::format_to(std::back_inserter(out), "  {{\"frame\": {}, \"do\": ", s.frame);
        switch (s.action) {
        case Action::Press:
            out += "\"press\", \"at\": ";
            AppendAt(out, s.at);
            break;
        case Action::Move:
            out += "\"move\", \"at\": ";
            AppendAt(out, s.at);
            break;
        case Action::Release:
            out += "\"release\"";
            break;
        case Action::Restart:
            out += "\"restart\"";
            break;
        }
        if (touch_ && s.finger != 0) {
            fmt::format_to(std::back_inserter(out), ", \"finger\": {}", s.finger);
        }
        out += "}";
    }
    if (!quitWritten) {
        writeQuit();
    }
    out += "\n]}\n";
    return out;
}

} // namespace Engine
