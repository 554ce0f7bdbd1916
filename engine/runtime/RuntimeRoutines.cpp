/*
 * Runs coroutines and named operations for components, on game time. A routine runs its first
 * stretch inside the call that starts it, then RunRoutines resumes it once a frame when its
 * promise says it is due. Stopping only marks a record; the sweep at the end of RunRoutines frees
 * the coroutine. Each component's side record counts its listed routines, which lets the stop and
 * forget calls return without a search when it is zero.
 */
#include "engine/runtime/Runtime.h"

#include "engine/core/Log.h"
#include "engine/core/TimeState.h"
#include "engine/runtime/RuntimeRecords.h"
#include "engine/scene/TypeRegistry.h"

#include <algorithm>
#include <fmt/format.h>

namespace Engine {

RoutineHandle Runtime::StartRoutine(Component& owner, Routine routine) {
    auto record = std::make_unique<RoutineRecord>();
    record->id = nextRoutineId_++;
    record->owner = owner.GetHandle();
    record->ownerPtr = &owner;
    record->handle = routine.Release();
    if (!record->handle) {
        return {};
    }
    const RoutineHandle handle{record->id};
    // The record lives on the heap, so this reference holds even if the routine starts others and
    // the list reallocates.
    RoutineRecord& r = *record;
    routines_.push_back(std::move(record));
    ++owner.Side().routines;
    r.running = true;
    r.handle.resume();
    r.running = false;
    return handle;
}

void Runtime::StopRoutine(RoutineHandle handle) {
    for (auto& r : routines_) {
        if (r->id == handle.id) {
            r->stopped = true;
        }
    }
}

void Runtime::StopRoutinesOf(const Component& owner) {
    if (owner.Side().routines == 0) {
        return;
    }
    for (auto& r : routines_) {
        if (r->ownerPtr == &owner) {
            r->stopped = true;
        }
    }
}

// Clearing the pointer keeps the later sweep from lowering a count in a component that has been
// freed.
void Runtime::ForgetRoutinesOf(Component& owner) {
    if (owner.Side().routines == 0) {
        return;
    }
    for (auto& r : routines_) {
        if (r->ownerPtr == &owner) {
            r->stopped = true;
            r->ownerPtr = nullptr;
        }
    }
    owner.Side().routines = 0;
}

int Runtime::RunningRoutineCount() const {
    int n = 0;
    for (const auto& r : routines_) {
        n += r->stopped || r->handle.done() ? 0 : 1;
    }
    return n;
}

void Runtime::RunRoutines() {
    const double now = detail::Clock().gameTime;
    const int frame = detail::Clock().frameCount;
    // Routines started during this pass have already run their first stretch, so they wait for the
    // next one. Indexing stays valid when they make the list grow.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineRecord& r = *routines_[i];
        if (r.stopped || r.handle.done() || detail::Resolve(r.owner) == nullptr) {
            r.stopped = true;
            continue;
        }
        const auto& promise = r.handle.promise();
        // Both the frame and the time must be reached; the small tolerance keeps rounding in the
        // summed time from costing an extra frame.
        if (frame < promise.resumeFrame || now + 1e-9 < promise.resumeAt) {
            continue;
        }
        r.running = true;
        r.handle.resume();
        r.running = false;
    }
    // Drop the finished ones (no allocation: erase keeps the capacity).
    auto end = std::remove_if(routines_.begin(), routines_.end(), [](const auto& r) {
        // A coroutine still executing further up the stack must not be destroyed, so its record
        // stays for a later sweep.
        if (r->running) {
            return false;
        }
        if (r->stopped || r->handle.done()) {
            r->handle.destroy();
            if (r->ownerPtr != nullptr) {
                --r->ownerPtr->Side().routines;
            }
            return true;
        }
        return false;
    });
    routines_.erase(end, routines_.end());
}

void Runtime::InvokeLater(Component& owner, std::string_view operation, float seconds) {
    const TypeInfo* info = TypeRegistry::Find(typeid(owner));
    const auto* op = info ? info->FindOperation(operation) : nullptr;
    if (op == nullptr) {
        Log::Error(fmt::format("No operation '{}' to call later on {}", operation,
                               info ? info->name : std::string("an unregistered component")),
                   &owner.GetSceneObject());
        return;
    }
    // At game time 2.0, a delay of 0.5 gives a due time of 2.5.
    delayed_.push_back(DelayedCall{owner.GetHandle(), op,
                                   detail::Clock().gameTime + static_cast<double>(seconds)});
}

void Runtime::RunDelayedCalls() {
    const double now = detail::Clock().gameTime;
    // Calls made from a delayed call wait for a later frame.
    const size_t n = delayed_.size();
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        // Copied, since the operation may queue another call and reallocate the list.
        DelayedCall call = delayed_[i];
        Object* owner = detail::Resolve(call.owner);
        if (owner == nullptr) {
            continue;
        }
        if (now + 1e-9 >= call.due) {
            (*call.operation)(*static_cast<Component*>(owner));
            continue;
        }
        delayed_[kept++] = call;
    }
    // Keep what was added during the calls.
    std::move(delayed_.begin() + static_cast<std::ptrdiff_t>(n), delayed_.end(),
              delayed_.begin() + static_cast<std::ptrdiff_t>(kept));
    // With n = 3, one call kept and two added meanwhile, the size goes from 5 to 1 + 2 = 3.
    delayed_.resize(kept + (delayed_.size() - n));
}

// ---- scenes ----

} // namespace Engine
