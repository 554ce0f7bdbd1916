#pragma once

#include "engine/input/SimulatedInput.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// A timeline of presses, moves and releases, read from a JSON file (the format is in the
// README under "Scripted input").
struct InputScript {
    enum class Action { Press, Move, Release, Quit, Restart };
    enum class Units { Pixels, Fractions };

    struct Step {
        Action action = Action::Press;
        // When: a frame number (0 is the first frame run) or seconds of real time since the
        // start.
        bool inSeconds = false;
        int frame = 0;
        double seconds = 0;
        int finger = 0;
        glm::vec2 at{0};
        Units units = Units::Pixels;
        // A move glides there over this long (frames or seconds, as its time); 0 jumps.
        double over = 0;
    };

    SimulatedInput::Kind device = SimulatedInput::Kind::Touch;
    std::vector<Step> steps;
    // How long each frame lasts, frame 0 first (a recorded window run's real frame
    // lengths), for the host to step with; frames past the list, and every frame when it is
    // empty, last as the host makes them.
    std::vector<double> frameSeconds;

    // The game frames before which the level restarts, as the player restarted it from
    // outside the game (the window's pause menu), in order. The host carries them out: the
    // scripted device does not (its poll comes after that frame's scene load).
    std::vector<int> RestartFrames() const;

    // Throw ContentException naming the file, line, column and field of the first fault.
    static InputScript Parse(std::string_view text, const std::string& fileLabel);
    static InputScript Load(const std::filesystem::path& file);
};

// Plays an input script. Steps happen in file order, each in the first frame that starts
// at or after its time; a step whose time has already passed when the one before it
// happened follows in the same frame.
class ScriptedInput final : public SimulatedInput {
public:
    explicit ScriptedInput(InputScript script);

    void Poll(Runtime& runtime, std::vector<PointerEvent>& events) override;
    // Every step has happened and no move is still gliding.
    bool Finished() const;

private:
    struct Glide {
        int finger = 0;
        glm::vec2 from{0};
        glm::vec2 to{0};
        bool inSeconds = false;
        double start = 0;
        double duration = 0;
    };

    bool Due(const InputScript::Step& step) const;
    void AdvanceGlides(std::vector<PointerEvent>& events);
    void EndGlide(int finger);

    InputScript script_;
    size_t next_ = 0;
    std::vector<Glide> glides_;
    Runtime* runtime_ = nullptr;
};

} // namespace Engine
