#pragma once

namespace Engine::Time {

// Game time at the start of the current frame, in seconds, scaled by the time scale.
float GameTime();
// Length of the previous frame, scaled by the time scale.
float FrameTime();
// Length of one physics step (fixed).
float FixedStep();
void SetFixedStep(float seconds);
// Unscaled seconds since the runtime started; headless it advances with the frames.
float RealTime();
float TimeScale();
void SetTimeScale(float scale);
// Target frame rate; a value of 0 or less means the platform's default (60).
int TargetFrameRate();
void SetTargetFrameRate(int framesPerSecond);
// Number of frames begun since the runtime started (0 during the first frame).
int FrameCount();

} // namespace Engine::Time
