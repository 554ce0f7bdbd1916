/*
 * Getters and setters over one process-wide clock state, narrowing its double times to float on
 * the way out.
 */
#include "engine/core/Time.h"

#include "engine/core/TimeState.h"

namespace Engine {

namespace detail {
TimeState& Clock() {
    // Built on the first call, so code running during static initialisation can use it too.
    static TimeState state;
    return state;
}
} // namespace detail

namespace Time {
float GameTime() {
    return static_cast<float>(detail::Clock().gameTime);
}
float FrameTime() {
    return detail::Clock().frameTime;
}
float FixedStep() {
    return detail::Clock().fixedStep;
}
void SetFixedStep(float seconds) {
    // Zero, negative and NaN steps are ignored, and the previous step stays in force.
    if (seconds > 0) {
        detail::Clock().fixedStep = seconds;
    }
}
float RealTime() {
    return static_cast<float>(detail::Clock().realTime);
}
float TimeScale() {
    return detail::Clock().timeScale;
}
void SetTimeScale(float scale) {
    // A negative scale becomes 0: -0.5 is stored as 0.
    detail::Clock().timeScale = scale < 0 ? 0 : scale;
}
int TargetFrameRate() {
    return detail::Clock().targetFrameRate;
}
void SetTargetFrameRate(int framesPerSecond) {
    detail::Clock().targetFrameRate = framesPerSecond;
}
double FrameSeconds() {
    return detail::Clock().frameSeconds;
}
int FrameCount() {
    return detail::Clock().frameCount;
}
} // namespace Time

} // namespace Engine
