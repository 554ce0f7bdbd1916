/*
 * Sets when a waiting routine may go on: the next frame at the earliest, and for WaitSeconds also
 * not before a given game time.
 */
#include "engine/core/Routine.h"

#include "engine/core/Time.h"
#include "engine/core/TimeState.h"

namespace Engine {

std::suspend_always Routine::promise_type::await_transform(WaitFrame) {
    resumeFrame = Time::FrameCount() + 1;
    resumeAt = 0;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitSeconds wait) {
    resumeFrame = Time::FrameCount() + 1;
    resumeAt = detail::Clock().gameTime + static_cast<double>(wait.seconds);
    return {};
}

} // namespace Engine
