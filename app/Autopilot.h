#pragma once

#include "engine/input/SimulatedInput.h"

namespace Runner {

// Plays the game with one simulated finger, for headless runs with no script: it presses
// to start, holds and steers the character towards the middle of the track while
// stretching it towards the pose the guide shows, and presses whatever button the level
// offers at its end (next level, restart).
class Autopilot final : public Engine::SimulatedInput {
public:
    Autopilot();
    void Poll(Engine::Runtime& runtime, std::vector<Engine::PointerEvent>& events) override;

private:
    void Steer(Engine::Runtime& runtime);

    glm::vec2 finger_{0};
    int waitFrames_ = 0;    // frames left before the next decision
    bool clicking_ = false; // a button press is down and comes up next frame
};

} // namespace Runner
