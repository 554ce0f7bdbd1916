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
// The current frame's length as the host ran it, unscaled and exact (headless 1 / target
// frame rate; a window measures it), so a recording can run the frame again just as long.
double FrameSeconds();
// Number of frames begun since the runtime started (0 during the first frame).
int FrameCount();

} // namespace Engine::Time
