#pragma once

namespace Engine {

// Paces a frame loop to a target frame rate. Frames are due on a schedule one budget
// (1 / target) apart, so the rounding of the waits does not add up and the mean rate is the
// target. A frame more than one budget late starts the schedule over from now instead of
// running a burst of short frames to catch up.
class FramePacer {
public:
    // Called when a frame has ended at `now` (seconds of a steady clock): how long to wait
    // before the next frame begins. A target of 0 or less means 60.
    double WaitAfterFrame(double now, int targetFrameRate);

private:
    double due_ = 0; // when the next frame is due
    bool started_ = false;
};

} // namespace Engine
