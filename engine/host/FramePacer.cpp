/*
 * Spaces frames along a running deadline, so a short delay is made up by later waits.
 */
#include "engine/host/FramePacer.h"

namespace Engine {

double FramePacer::WaitAfterFrame(double now, int targetFrameRate) {
    const double budget = 1.0 / (targetFrameRate > 0 ? targetFrameRate : 60);
    if (!started_) {
        started_ = true;
        due_ = now;
    }
    due_ += budget;
    // More than one frame late, the debt is dropped, or a burst of unpaced frames would follow.
    if (due_ < now - budget) {
        due_ = now;
    }
    return due_ > now ? due_ - now : 0.0;
}

} // namespace Engine
