#pragma once

#include "engine/core/Component.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

// One of the runtime's per-frame loops: exactly the components it calls, in creation order.
// The runtime lists a component when it becomes due (its type has the loop's call, its first
// frame is behind it, it is enabled, its object is active in the hierarchy, it is not being
// destroyed) and unlists it when it stops being so, so a walk reads this array alone.
//
// Unlisting leaves a hole that walks skip, so it costs the same however long the loop is.
// A component that comes later in creation order than every entry is appended. One that
// belongs between entries (enabled again, its object activated again) waits in a short
// sorted list instead, and a walk under way takes it at its place: the calls come in
// creation order, and a component listed or unlisted during a walk is called in it when
// the walk has not passed its place yet. Between walks, the waiting entries are merged in
// and the holes closed in one ordered pass; holes alone are closed once they make up three
// quarters of the loop (the pass writes every moved entry's new place into its component,
// memory that in a large scene the cache no longer holds).
class ComponentLoop {
public:
    explicit ComponentLoop(LoopId id);

    void Add(Component& c) {
        detail::ComponentRecord& r = c.Side();
        const ComponentCalls::Run run = r.calls->runs[id_];
        if (r.order > last_) {
            r.loopSlots[id_] = static_cast<std::uint32_t>(items_.size());
            items_.push_back(&c);
            runs_.push_back(run);
            orders_.push_back(r.order);
            last_ = r.order;
            return;
        }
        r.loopSlots[id_] = kWaiting;
        waiting_.insert(Find(waiting_, r.order), Waiting{&c, run, r.order});
    }
    void Remove(Component& c) {
        const detail::ComponentRecord& r = c.Side();
        const std::uint32_t slot = r.loopSlots[id_];
        if (slot != kWaiting) {
            items_[slot] = nullptr;
            ++holes_;
            return;
        }
        waiting_.erase(Find(waiting_, r.order));
    }

    // Makes this loop's call on every listed component in creation order. Walks may nest (a
    // call that walks the same loop); the entries are only moved when no walk is under way.
    void Walk() {
        if (walking_ == 0) {
            Settle();
        }
        ++walking_;
        // Indexed afresh each time: a call may append (and so move the arrays).
        std::size_t i = 0;
        while (i < items_.size() && waiting_.empty()) {
            i = runs_[i](*this, i);
        }
        if (!waiting_.empty()) {
            WalkWithWaiting(i, i > 0 ? orders_[i - 1] : 0);
        }
        --walking_;
    }

    // Between walks: merges the waiting entries and closes the holes when there are many.
    void Tidy() {
        if (walking_ == 0) {
            Settle();
        }
    }

    // The calls of type T on the loops it has calls for (its dynamic type: a component
    // listed with them must be a T).
    template <class T> static constexpr ComponentCalls CallsOf() {
        constexpr std::uint32_t mask = Component::CallMaskOf<T>();
        ComponentCalls calls;
        calls.mask = mask;
        if constexpr ((mask & kCallPhysicsStep) != 0) {
            calls.runs[kPhysicsStepLoop] = &RunOf<T, kPhysicsStepLoop>;
        }
        if constexpr ((mask & kCallFrame) != 0) {
            calls.runs[kFrameLoop] = &RunOf<T, kFrameLoop>;
        }
        if constexpr ((mask & kCallAfterFrame) != 0) {
            calls.runs[kAfterFrameLoop] = &RunOf<T, kAfterFrameLoop>;
        }
        if constexpr ((mask & kCallGui) != 0) {
            calls.runs[kGuiLoop] = &RunOf<T, kGuiLoop>;
        }
        return calls;
    }

private:
    struct Waiting {
        Component* component;
        ComponentCalls::Run run;
        std::uint64_t order; // the component's creation order
    };
    static constexpr std::uint32_t kWaiting = 0xffffffffu;

    template <LoopId Id, class T> static void Call(T& c) {
        // Named with the type: a direct call, which the compiler may inline.
        if constexpr (Id == kPhysicsStepLoop) {
            c.T::OnPhysicsStep();
        } else if constexpr (Id == kFrameLoop) {
            c.T::OnFrame();
        } else if constexpr (Id == kAfterFrameLoop) {
            c.T::OnAfterFrame();
        } else {
            c.T::OnGui();
        }
    }

    // From entry `from` on, the entries of T's components that stand one after another
    // (holes among them included), as long as no component waits: returns where it stopped.
    // During a walk entries are only appended or made holes, so the run's end found first
    // stays; what the calls change is read anew after each.
    template <class T, LoopId Id> static std::size_t RunOf(ComponentLoop& loop, std::size_t from) {
        constexpr ComponentCalls::Run self = &RunOf<T, Id>;
        const ComponentCalls::Run* runs = loop.runs_.data();
        const std::size_t size = loop.runs_.size();
        // Four entries a step, so that the checks between them are branches not taken (the
        // calls' loop below is unrolled alike).
        std::size_t end = from + 1;
        while (end + 4 <= size && runs[end] == self && runs[end + 1] == self &&
               runs[end + 2] == self && runs[end + 3] == self) {
            end += 4;
        }
        while (end < size && runs[end] == self) {
            ++end;
        }
#pragma GCC unroll 4
        for (std::size_t i = from; i < end; ++i) {
            if (!loop.waiting_.empty()) {
                return i;
            }
            if (Component* c = loop.items_[i]; c != nullptr) {
                Call<Id>(static_cast<T&>(*c));
            }
        }
        return end;
    }

    // The call for one component, through its virtual function.
    void CallOne(Component& c) const;

    static std::vector<Waiting>::iterator Find(std::vector<Waiting>& list, std::uint64_t order) {
        return std::lower_bound(list.begin(), list.end(), order,
                                [](const Waiting& w, std::uint64_t o) { return w.order < o; });
    }

    // From entry `i` on, with every place up to creation order `passed` behind the walk:
    // the next call is the array's entry or the first waiting one after `passed`, whichever
    // comes first. The waiting list may change during each call, so it is searched anew.
    void WalkWithWaiting(std::size_t i, std::uint64_t passed);

    void Settle();

    LoopId id_;
    // The listed components in ascending creation order, null for a hole, with each
    // entry's run function and creation order (a hole keeps both) beside them: a walk reads
    // the first two arrays alone.
    std::vector<Component*> items_;
    std::vector<ComponentCalls::Run> runs_;
    std::vector<std::uint64_t> orders_;
    std::vector<Waiting> waiting_; // ascending creation order, no holes
    std::uint64_t last_ = 0;       // no entry of the arrays comes later than this
    std::size_t holes_ = 0;
    int walking_ = 0;
};

} // namespace Engine
