#pragma once

#include "engine/core/Object.h"
#include "engine/runtime/Runtime.h"

#include <coroutine>
#include <cstdint>
#include <functional>

namespace Engine {

// The runtime's own records of running routines and delayed calls, shared by the files
// that implement it.
struct Runtime::RoutineRecord {
    std::uint64_t id = 0;
    Handle owner;
    Component* ownerPtr = nullptr;
    std::coroutine_handle<Routine::promise_type> handle;
    bool running = false;
    bool stopped = false;
};

struct Runtime::DelayedCall {
    Handle owner;
    const std::function<void(Component&)>* operation = nullptr;
    double due = 0;
};

} // namespace Engine
