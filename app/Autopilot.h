#pragma once

#include "engine/input/SimulatedInput.h"

namespace Runner {

// Plays the game with one simulated finger, for headless runs with no script: it presses
// to start, holds and steers the character round what it reads ahead in the scene
// (obstacles, their swings, walls, dead zones) and through the coins it can reach, while
// stretching it towards the pose the guide shows, and presses whatever button the level
// offers at its end (next level, restart). With `stopAfterLastLevel` it asks the program
// to quit once the last level scene of the build list has been completed.
class Autopilot final : public Engine::SimulatedInput {
public:
    explicit Autopilot(bool stopAfterLastLevel = false);
    ~Autopilot() override;
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;
    void Poll(Engine::Runtime& runtime, std::vector<Engine::PointerEvent>& events) override;

private:
    void Steer(Engine::Runtime& runtime);
    void OnLevelCompleted();

    bool stopAfterLastLevel_ = false;
    // The level hub's lists are reset when a runtime starts, so the subscription is made
    // at the first poll, inside the runtime that plays.
    bool subscribed_ = false;
    glm::vec2 finger_{0};
    int waitFrames_ = 0;    // frames left before the next decision
    bool clicking_ = false; // a button press is down and comes up next frame
};

} // namespace Runner
