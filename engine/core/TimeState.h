#pragma once

namespace Engine::detail {

struct TimeState {
    double gameTime = 0;
    float frameTime = 1.0f / 60.0f;
    float fixedStep = 0.02f;
    double realTime = 0;
    float timeScale = 1;
    int targetFrameRate = -1;
    int frameCount = 0;
    // The current frame's length as the host gave it, unscaled.
    double frameSeconds = 1.0 / 60.0;
};

TimeState& Clock();

} // namespace Engine::detail
