#pragma once

#include "app/LevelAhead.h"
#include "engine/core/Object.h"
#include "engine/input/SimulatedInput.h"

#include <functional>

namespace Morphing {
class Morph;
class Scale;
} // namespace Morphing
namespace Running {
class Shifting;
}

namespace Runner {

struct DragRules;

// Plays the game with one simulated finger, for headless runs with no script: it presses
// to start, holds and steers the character round what it reads ahead in the scene
// (obstacles, their swings, walls, dead zones), through the coins and onto the jump pads
// it can reach, while shaping it for the next pose point in both parts of the shape value,
// and presses whatever button the level offers at its end (next level, restart). With
// `stopAfterLastLevel` it asks the program to quit once the last level scene of the build
// list has been completed. It decides from the scene alone, so the same level gives the
// same run.
class Autopilot final : public Engine::SimulatedInput {
public:
    // Told once per pose point whose pose is out of reach where the character has to pass
    // it, with the nearest pose it aims at instead. The game's log is left alone: a replay
    // of a recorded run has no autopilot and must log the same.
    using OutOfReach = std::function<void(const Morphing::Guide::PosePoint&, glm::vec2 aimed)>;

    explicit Autopilot(bool stopAfterLastLevel = false, OutOfReach onOutOfReach = {});
    ~Autopilot() override;
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;
    void Poll(Engine::Runtime& runtime, std::vector<Engine::PointerEvent>& events) override;

private:
    // The character's parts the drags act on, found again in each new scene.
    struct Character {
        Engine::Ref<Morphing::Scale> scale;
        Engine::Ref<Running::Shifting> shifting;
        Engine::Ref<Morphing::Morph> morph;
    };

    bool FindCharacter(Engine::Runtime& runtime);
    // Reads the level ahead for the widest shape the character may take meanwhile.
    void Look();
    void Steer(Engine::Runtime& runtime);
    // With the finger lifted: whether to keep it up for the shape to relax further.
    bool KeepRelaxing(Engine::Runtime& runtime);
    // Where to put the finger down so that the drags ahead stay on the screen.
    glm::vec2 Home(Engine::Runtime& runtime) const;
    void PressAt(glm::vec2 position);
    // Says once per pose point that its pose is out of reach, and what is aimed at instead.
    void SayOutOfReach(glm::vec2 aimed);
    void OnLevelCompleted();

    bool stopAfterLastLevel_ = false;
    OutOfReach onOutOfReach_;
    // The level hub's lists are reset when a runtime starts, so the subscription is made
    // at the first poll, inside the runtime that plays.
    bool subscribed_ = false;
    glm::vec2 finger_{0};
    // The finger's move at the last poll: the scale and the shift see it a frame later.
    glm::vec2 lastMove_{0};
    glm::vec2 lastCursor_{0};
    int waitFrames_ = 0;    // frames left before the next decision
    bool clicking_ = false; // a button press is down and comes up next frame
    // The finger is up for `relaxFrames_` more frames for the shape to relax.
    bool relaxing_ = false;
    int relaxFrames_ = 0;
    // The character's forward speed, measured, in world units per second.
    float speed_ = 0;
    glm::vec3 lastAt_{0};
    Character character_;
    LevelIndex level_;
    LevelAhead view_;
    LevelAhead atPoint_;
    Engine::Ref<Morphing::Guide::PosePoint> saidOutOfReach_;
};

} // namespace Runner
