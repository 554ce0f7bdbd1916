#pragma once

#include "engine/input/InputDevice.h"

#include <string>
#include <vector>

namespace Engine {

// Writes down what the input device delivered, frame by frame, as an input script that
// plays it back (the format is in the README under "Scripted input"): every press, move and
// release at the frame the game saw it, in pixels. Only what the device hands the game is
// kept, not how it came about (a mouse, a finger, the autopilot's decisions), so a replay
// through the scripted device gives the game the same input.
class InputRecorder {
public:
    // `keepFrameTimes`: the host paces frames by real time, so the script must carry each
    // frame's length for a replay to step the same. `expectedFrames` reserves room, so
    // recording allocates nothing per frame for that long.
    explicit InputRecorder(bool keepFrameTimes, int expectedFrames = 0);

    // After the device's poll in the frame's input step: the device's state now and the
    // pointers that went down or came up in this poll.
    void Record(const InputDevice& device, const std::vector<PointerEvent>& events);

    // The player restarted the level from outside the game (the window's pause menu),
    // before the frame that runs next: a replay's host restarts there too.
    void RecordRestart();

    // Frames recorded.
    int Frames() const { return frames_; }
    // The input script. It ends with a quit after the last frame recorded, so a replay
    // stops where the run did.
    std::string ScriptText() const;

private:
    enum class Action : unsigned char { Press, Move, Release, Restart };
    struct Step {
        int frame = 0;
        Action action = Action::Press;
        int finger = 0;
        glm::vec2 at{0};
    };
    // A pointer held now: the device's id for it and its number in the script.
    struct Held {
        int pointerId = 0;
        int finger = 0;
        glm::vec2 at{0};
    };

    Held* Find(int pointerId);
    int FreeFinger() const;
    // A move of the finger (the mouse: 0) from `where` to `at`, if it moved.
    void MoveTo(int frame, int finger, glm::vec2& where, glm::vec2 at);

    bool keepFrameTimes_;
    bool touch_ = true;
    bool none_ = false; // neither a touch screen nor a mouse
    int frames_ = 0;
    int lastFrame_ = 0;
    std::vector<Step> steps_;
    std::vector<double> frameSeconds_;
    std::vector<Held> held_; // oldest first, as the device lists its touches
    glm::vec2 mouse_{0};
};

} // namespace Engine
