/*
 * Turns a JSON input script into a checked list of steps and plays it through a simulated touch
 * screen or mouse. ScriptReader reads each event into a Step, then walks the finished list once,
 * throwing ContentException at the first fault, so playback needs no checks of its own.
 * ScriptedInput keeps the index of the next step and a list of moves in progress. Each Poll
 * advances those moves, carries out the steps that have come due, then lets the base class apply
 * what code has queued. Restarts are only listed, by RestartFrames, for the host to carry out.
 */
#include "engine/input/ScriptedInput.h"

#include "engine/core/Time.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/ContentError.h"
#include "engine/scene/JsonPositions.h"
#include "engine/scene/JsonReader.h"
#include "engine/scene/RegularFile.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace Engine {

namespace {

using Json = nlohmann::json;

// Real time is summed from frame lengths, so a step at exactly 0.5 s must not wait a
// frame because of rounding.
constexpr double kTimeTolerance = 1e-6;

// A frame a window took, however long it stalled (a debugger, a suspended machine).
constexpr double kLongestFrame = 3600;

// Reads one script. It keeps the source text beside the parsed JSON because Fail needs the text to
// turn a field's pointer into a line and column.
class ScriptReader {
public:
    ScriptReader(std::string text, const std::string& label)
        : label_(label), text_(std::move(text)) {
        json_ = ParseJson(text_, label, JsonKinds::kInputScript);
    }

    // The members of the top object may come in any order, so the events are read only after the
    // loop: each one depends on the script's default units and on its device.
    InputScript Read() {
        if (!json_.is_object()) {
            Fail("", "an input script is an object with an \"events\" array");
        }
        InputScript script;
        InputScript::Units units = InputScript::Units::Pixels;
        for (auto it = json_.begin(); it != json_.end(); ++it) {
            const std::string& key = it.key();
            if (key == "device") {
                const std::string d = String(it.value(), "/device");
                if (d == "touch") {
                    script.device = SimulatedInput::Kind::Touch;
                } else if (d == "mouse") {
                    script.device = SimulatedInput::Kind::Mouse;
                } else if (d == "none") {
                    script.device = SimulatedInput::Kind::None;
                } else {
                    Fail("/device", "expected \"touch\", \"mouse\" or \"none\"");
                }
            } else if (key == "units") {
                units = ReadUnits(it.value(), "/units");
            } else if (key == "frameSeconds") {
                script.frameSeconds = FrameSeconds(it.value());
            } else if (key != "events") {
                Fail("/" + key, "unknown member of an input script");
            }
        }
        // The presence test comes first because indexing a mutable JSON object with a missing key
        // would insert a null there. A missing array is reported against the whole document, one
        // of the wrong type against its own field.
        if (!json_.contains("events") || !json_["events"].is_array()) {
            Fail(json_.contains("events") ? "/events" : "",
                 "an input script needs an \"events\" array");
        }
        const Json& events = json_["events"];
        for (size_t i = 0; i < events.size(); ++i) {
            script.steps.push_back(
                ReadStep(events[i], "/events/" + std::to_string(i), units, script.device));
        }
        Check(script);
        return script;
    }

private:
    // The pointer names a field from the top, such as "/events/2/at"; an empty one means the whole
    // document. Positions are worked out only here, so a script without faults does not pay for
    // them.
    [[noreturn]] void Fail(const std::string& pointer, std::string reason) const {
        const auto pos = JsonPositions(text_).Find(pointer);
        throw ContentException(
            ContentError{label_, pos.line, pos.column, pointer, std::move(reason)});
    }

    std::string String(const Json& j, const std::string& pointer) const {
        if (!j.is_string()) {
            Fail(pointer, "expected a string");
        }
        return j.get<std::string>();
    }

    InputScript::Units ReadUnits(const Json& j, const std::string& pointer) const {
        const std::string u = String(j, pointer);
        if (u == "pixels") {
            return InputScript::Units::Pixels;
        }
        if (u == "fractions") {
            return InputScript::Units::Fractions;
        }
        Fail(pointer, "expected \"pixels\" or \"fractions\"");
    }

    // Zero passes, so an event may happen at 0 s and a move may take no time; -0.5 is refused.
    double NonNegative(const Json& j, const std::string& pointer) const {
        if (!j.is_number() || j.get<double>() < 0) {
            Fail(pointer, "expected a number of 0 or more");
        }
        return j.get<double>();
    }

    // A recorded window run's frame lengths, frame 0 first.
    std::vector<double> FrameSeconds(const Json& j) const {
        if (!j.is_array()) {
            Fail("/frameSeconds", "expected an array of frame lengths in seconds");
        }
        std::vector<double> seconds;
        seconds.reserve(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            const Json& v = j[i];
            // Both ends are allowed: 0 and 3600 pass, 3600.5 does not. The type test must come
            // first, since get throws its own error, without a position in the file, on a value
            // that is not a number.
            if (!v.is_number() || !(v.get<double>() >= 0 && v.get<double>() <= kLongestFrame)) {
                Fail("/frameSeconds/" + std::to_string(i),
                     fmt::format("expected a frame length from 0 to {} seconds", kLongestFrame));
            }
            seconds.push_back(v.get<double>());
        }
        return seconds;
    }

    // The value is read as a long long so that the range test runs before it is narrowed to int:
    // 2147483647 passes, 2147483648 is refused. A number written as 3.0 is a float to the parser
    // and is refused too.
    int NonNegativeInteger(const Json& j, const std::string& pointer) const {
        if (!j.is_number_integer() || j.get<long long>() < 0 ||
            j.get<long long>() > std::numeric_limits<int>::max()) {
            Fail(pointer, "expected a whole number of 0 or more");
        }
        return j.get<int>();
    }

    // Reads one event by itself; whether it fits with the events before it is left to Check.
    // `units` is the script's default, which the event may override, and `device` decides whether
    // a finger may be named.
    InputScript::Step ReadStep(const Json& e, const std::string& ptr, InputScript::Units units,
                               SimulatedInput::Kind device) const {
        if (!e.is_object()) {
            Fail(ptr, "an event is an object with a time and a \"do\"");
        }
        InputScript::Step step;
        step.units = units;
        for (auto it = e.begin(); it != e.end(); ++it) {
            // A misspelt member, say "fingr", is refused here; otherwise the event would quietly
            // run with the default for the field it meant.
            static const char* const kKnown[] = {"frame",  "seconds", "do",  "at",
                                                 "finger", "units",   "over"};
            if (std::none_of(std::begin(kKnown), std::end(kKnown),
                             [&](const char* k) { return it.key() == k; })) {
                Fail(ptr + "/" + it.key(), "unknown member of an event");
            }
        }
        const bool hasFrame = e.contains("frame");
        const bool hasSeconds = e.contains("seconds");
        // The two are equal when both times are given or when neither is, and both cases are
        // faults.
        if (hasFrame == hasSeconds) {
            Fail(ptr, "an event has either a \"frame\" or a \"seconds\" time");
        }
        if (hasFrame) {
            step.frame = NonNegativeInteger(e["frame"], ptr + "/frame");
        } else {
            step.inSeconds = true;
            step.seconds = NonNegative(e["seconds"], ptr + "/seconds");
        }
        if (!e.contains("do")) {
            Fail(ptr, "an event needs a \"do\": press, move, release, quit or restart");
        }
        const std::string action = String(e["do"], ptr + "/do");
        if (action == "press") {
            step.action = InputScript::Action::Press;
        } else if (action == "move") {
            step.action = InputScript::Action::Move;
        } else if (action == "release") {
            step.action = InputScript::Action::Release;
        } else if (action == "quit") {
            step.action = InputScript::Action::Quit;
        } else if (action == "restart") {
            step.action = InputScript::Action::Restart;
            // The host restarts between frames; real time only moves within them.
            if (step.inSeconds) {
                Fail(ptr + "/seconds", "a restart happens before a frame: give its \"frame\"");
            }
        } else {
            Fail(ptr + "/do", "expected press, move, release, quit or restart");
        }
        // Only a press and a move carry a position. A release lifts the finger wherever it is by
        // then, so an "at" on it is refused, not ignored.
        const bool positioned =
            step.action == InputScript::Action::Press || step.action == InputScript::Action::Move;
        if (positioned) {
            if (!e.contains("at")) {
                Fail(ptr, "a " + action + " needs \"at\": [x, y]");
            }
            const Json& at = e["at"];
            if (!at.is_array() || at.size() != 2 || !at[0].is_number() || !at[1].is_number()) {
                Fail(ptr + "/at", "expected [x, y]");
            }
            for (const Json& v : at) {
                // Checked while still a double, because converting a value beyond float's range is
                // undefined. 1e39 is a valid JSON number but stops here.
                if (!(std::abs(v.get<double>()) <= std::numeric_limits<float>::max())) {
                    Fail(ptr + "/at", v.dump() + " is too large a number for a position");
                }
            }
            step.at = {at[0].get<float>(), at[1].get<float>()};
        } else if (e.contains("at")) {
            Fail(ptr + "/at", "a " + action + " has no position");
        }
        if (e.contains("units")) {
            if (!positioned) {
                Fail(ptr + "/units", "a " + action + " has no position");
            }
            step.units = ReadUnits(e["units"], ptr + "/units");
        }
        // For a mouse the finger therefore stays at its default of 0, which lets Check and the
        // glides treat the button as finger 0.
        if (e.contains("finger")) {
            if (device != SimulatedInput::Kind::Touch || step.action == InputScript::Action::Quit ||
                step.action == InputScript::Action::Restart) {
                Fail(ptr + "/finger", "only touches have fingers");
            }
            step.finger = NonNegativeInteger(e["finger"], ptr + "/finger");
        }
        if (e.contains("over")) {
            if (step.action != InputScript::Action::Move) {
                Fail(ptr + "/over", "only a move takes time");
            }
            // The length is on the same clock as the event's time: an event at a "frame" glides
            // for a whole number of frames, one at "seconds" may glide for 0.25 s.
            step.over = step.inSeconds ? NonNegative(e["over"], ptr + "/over")
                                       : NonNegativeInteger(e["over"], ptr + "/over");
        }
        return step;
    }

    // Walks the timeline once, so that a script that would press a finger twice or lift
    // one that is not down is refused before anything runs.
    void Check(const InputScript& script) const {
        // The fingers down at this point of the walk. One may still be down when the script ends;
        // that is accepted.
        std::vector<int> down;
        int lastFrame = 0;
        double lastSeconds = 0;
        for (size_t i = 0; i < script.steps.size(); ++i) {
            const InputScript::Step& s = script.steps[i];
            const std::string ptr = "/events/" + std::to_string(i);
            // Frames and seconds are kept in order separately, as nothing here relates one clock
            // to the other. Frame 30, then 0.2 s, then frame 20 fails at the third event, because
            // 20 is below 30. Equal times pass, and such events keep their file order.
            if (s.inSeconds) {
                if (s.seconds < lastSeconds) {
                    Fail(ptr + "/seconds",
                         fmt::format("events are in time order: {} s comes after {} s", s.seconds,
                                     lastSeconds));
                }
                lastSeconds = s.seconds;
            } else {
                if (s.frame < lastFrame) {
                    Fail(ptr + "/frame",
                         fmt::format("events are in time order: frame {} comes after frame {}",
                                     s.frame, lastFrame));
                }
                lastFrame = s.frame;
            }
            if (script.device == SimulatedInput::Kind::None &&
                s.action != InputScript::Action::Quit && s.action != InputScript::Action::Restart) {
                Fail(ptr + "/do", "with \"device\": \"none\" there is nothing to press or move; "
                                  "only a quit or a restart");
            }
            const bool isDown = std::find(down.begin(), down.end(), s.finger) != down.end();
            const std::string who = script.device == SimulatedInput::Kind::Mouse
                                        ? std::string("the mouse button")
                                        : fmt::format("finger {}", s.finger);
            switch (s.action) {
            case InputScript::Action::Press:
                if (isDown) {
                    Fail(ptr, "press of " + who + ", which is already down");
                }
                down.push_back(s.finger);
                break;
            case InputScript::Action::Move:
                // A mouse can move with its button up, but a touch has no position until it is
                // pressed.
                if (!isDown && script.device == SimulatedInput::Kind::Touch) {
                    Fail(ptr, "move of " + who + ", which is not down");
                }
                break;
            case InputScript::Action::Release:
                if (!isDown) {
                    Fail(ptr, "release of " + who + ", which is not down");
                }
                // The search cannot fail: isDown was found true just above, and Press never adds a
                // finger twice.
                down.erase(std::find(down.begin(), down.end(), s.finger));
                break;
            case InputScript::Action::Quit:
            case InputScript::Action::Restart:
                break;
            }
        }
    }

    std::string label_;
    std::string text_;
    Json json_;
};

} // namespace

// The frame can be used without looking at inSeconds, because the reader refuses a restart timed
// in seconds. Two restarts at one frame give that frame twice.
std::vector<int> InputScript::RestartFrames() const {
    std::vector<int> frames;
    for (const Step& s : steps) {
        if (s.action == Action::Restart) {
            frames.push_back(s.frame);
        }
    }
    return frames;
}

InputScript InputScript::Parse(std::string_view text, const std::string& fileLabel) {
    return ScriptReader(std::string(text), fileLabel).Read();
}

InputScript InputScript::Load(const std::filesystem::path& file) {
    // The size limit is given to the read itself, so a file over it is not parsed. A failed read
    // has no place in the text to point to, hence line and column 0.
    const FileRead read = ReadRegularFile(file, JsonKinds::kInputScript.maxBytes);
    if (read.status != FileRead::Status::Ok) {
        throw ContentException(
            ContentError{file.string(), 0, 0, "", "cannot read the input script: " + read.reason});
    }
    return ScriptReader(read.text, file.string()).Read();
}

// The base is initialised before script_, so the device is read before the script is moved from. A
// finger has at most one glide, so ten places serve ten fingers without growing.
ScriptedInput::ScriptedInput(InputScript script)
    : SimulatedInput(script.device), script_(std::move(script)) {
    glides_.reserve(10);
}

// An empty script is finished from the start. Actions queued by code through the base class do not
// count.
bool ScriptedInput::Finished() const {
    return next_ >= script_.steps.size() && glides_.empty();
}

// A step is due from its time onwards, not only at it, so one that a long frame skipped still
// happens. With the tolerance, a step at 0.5 s runs when the clock reads 0.4999995.
bool ScriptedInput::Due(const InputScript::Step& step) const {
    if (step.inSeconds) {
        return static_cast<double>(Time::RealTime()) + kTimeTolerance >= step.seconds;
    }
    return Time::FrameCount() >= step.frame;
}

// Called before a finger is pressed, moved or released, so that an older glide does not go on
// pulling it away from where the new step put it. A finger without a glide is left as it is.
void ScriptedInput::EndGlide(int finger) {
    glides_.erase(std::remove_if(glides_.begin(), glides_.end(),
                                 [finger](const Glide& g) { return g.finger == finger; }),
                  glides_.end());
}

// Positions are worked out from the start each time, not added up, so uneven frames cause no
// drift. A glide from x 100 to 200 that starts at frame 10 and lasts 4 is at 150 on frame 12 and
// reaches 200 on frame 14. The division is sound because Poll makes a glide only for a length
// above 0.
void ScriptedInput::AdvanceGlides(std::vector<PointerEvent>& events) {
    for (const Glide& g : glides_) {
        const double now = g.inSeconds ? static_cast<double>(Time::RealTime()) : Time::FrameCount();
        const double t = std::clamp((now - g.start) / g.duration, 0.0, 1.0);
        Apply({ActionType::Move, g.finger, glm::mix(g.from, g.to, static_cast<float>(t))}, events);
    }
    // Ended glides go in a second pass, after each has made its move for this frame. Removing them
    // first would leave the finger at the previous frame's position.
    glides_.erase(std::remove_if(glides_.begin(), glides_.end(),
                                 [](const Glide& g) {
                                     const double now = g.inSeconds
                                                            ? static_cast<double>(Time::RealTime())
                                                            : Time::FrameCount();
                                     return now - g.start + kTimeTolerance >= g.duration;
                                 }),
                  glides_.end());
}

void ScriptedInput::Poll(Runtime& runtime, std::vector<PointerEvent>& events) {
    // Glides go first, so a step due in this frame starts from where the finger has got to by now.
    // A glide begun below makes its first move at the next poll.
    AdvanceGlides(events);
    const glm::vec2 screen = glm::vec2(runtime.ScreenSize());
    while (next_ < script_.steps.size() && Due(script_.steps[next_])) {
        const InputScript::Step& s = script_.steps[next_++];
        // Fractions become pixels with the screen size of this poll: (0.5, 0.25) on 800 by 600 is
        // (400, 150). A glide keeps the pixel target it was given, even if the screen changes size
        // on the way.
        const glm::vec2 at = s.units == InputScript::Units::Fractions ? s.at * screen : s.at;
        switch (s.action) {
        case InputScript::Action::Press:
            EndGlide(s.finger);
            Apply({ActionType::Press, s.finger, at}, events);
            break;
        case InputScript::Action::Move:
            EndGlide(s.finger);
            if (s.over > 0) {
                // The glide is timed from when the step really happens, not from the time written
                // in the script, so a step that comes late still takes its full length.
                const double now =
                    s.inSeconds ? static_cast<double>(Time::RealTime()) : Time::FrameCount();
                glides_.push_back({s.finger, PositionOf(s.finger), at, s.inSeconds, now, s.over});
            } else {
                Apply({ActionType::Move, s.finger, at}, events);
            }
            break;
        case InputScript::Action::Release:
            EndGlide(s.finger);
            // The position is a filler; Apply reports the release at the finger's last position.
            Apply({ActionType::Release, s.finger, {0, 0}}, events);
            break;
        case InputScript::Action::Quit:
            // The loop goes on after a quit, so later steps that are due in this frame still take
            // effect.
            runtime.RequestQuit();
            break;
        case InputScript::Action::Restart:
            break; // the host's, before this frame's scene load
        }
    }
    // Moves queued by code come after the script's.
    SimulatedInput::Poll(runtime, events);
}

} // namespace Engine
