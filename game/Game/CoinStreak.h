#pragma once

namespace Game {

// A quick run of coins: each coin taken within `window` seconds of the one before climbs
// one step, up to `steps` - 1, and a pause in pickups starts again from 0. The coin's sound
// rises with the step.
class CoinStreak {
public:
    explicit CoinStreak(float window = 0.6f, int steps = 8) : window_(window), steps_(steps) {}

    // The step of a coin taken at `time` (game seconds).
    int Take(float time) {
        step_ = started_ && time - last_ < window_ ? (step_ + 1 < steps_ ? step_ + 1 : step_) : 0;
        started_ = true;
        last_ = time;
        return step_;
    }
    void Reset() { started_ = false; }

private:
    float window_;
    int steps_;
    int step_ = 0;
    float last_ = 0;
    bool started_ = false;
};

} // namespace Game
