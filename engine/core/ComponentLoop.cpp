#include "engine/core/ComponentLoop.h"

namespace Engine {

ComponentLoop::ComponentLoop(LoopId id) : id_(id) {
    // Room for what a busy frame switches back on, so that it allocates nothing.
    waiting_.reserve(64);
}

void ComponentLoop::CallOne(Component& c) const {
    switch (id_) {
    case kPhysicsStepLoop:
        c.OnPhysicsStep();
        break;
    case kFrameLoop:
        c.OnFrame();
        break;
    case kAfterFrameLoop:
        c.OnAfterFrame();
        break;
    case kGuiLoop:
    case kLoopCount:
        c.OnGui();
        break;
    }
}

void ComponentLoop::WalkWithWaiting(std::size_t i, std::uint64_t passed) {
    for (;;) {
        const auto next =
            std::upper_bound(waiting_.begin(), waiting_.end(), passed,
                             [](std::uint64_t o, const Waiting& w) { return o < w.order; });
        const bool inArray = i < items_.size();
        // A tie is the waiting entry's own hole: its old place, which it takes.
        if (next != waiting_.end() && (!inArray || next->order <= orders_[i])) {
            passed = next->order;
            CallOne(*next->component);
            continue;
        }
        if (!inArray) {
            return;
        }
        Component* c = items_[i];
        passed = orders_[i];
        ++i;
        if (c != nullptr) {
            CallOne(*c);
        }
    }
}

void ComponentLoop::Settle() {
    if (waiting_.empty() && holes_ * 4 <= items_.size() * 3) {
        return;
    }
    // The entries before the first hole and the first waiting entry's place stay where
    // they are, and so do their components' slots.
    std::size_t from = items_.size();
    if (!waiting_.empty()) {
        from = static_cast<std::size_t>(
            std::lower_bound(orders_.begin(), orders_.end(), waiting_.front().order) -
            orders_.begin());
    }
    for (std::size_t i = 0; i < from; ++i) {
        if (items_[i] == nullptr) {
            from = i;
            break;
        }
    }
    // In place: the holes closed from there on, then the waiting entries merged in from the
    // back, so that nothing is allocated while the arrays have room (the holes of the
    // components that wait are that room).
    std::size_t kept = from;
    for (std::size_t i = from; i < items_.size(); ++i) {
        if (items_[i] != nullptr) {
            items_[kept] = items_[i];
            runs_[kept] = runs_[i];
            orders_[kept] = orders_[i];
            ++kept;
        }
    }
    std::size_t a = kept, b = waiting_.size();
    items_.resize(kept + b);
    runs_.resize(kept + b);
    orders_.resize(kept + b);
    for (std::size_t to = kept + b; to > from;) {
        --to;
        if (b > 0 && (a == from || waiting_[b - 1].order > orders_[a - 1])) {
            const Waiting& w = waiting_[--b];
            items_[to] = w.component;
            runs_[to] = w.run;
            orders_[to] = w.order;
        } else {
            --a;
            items_[to] = items_[a];
            runs_[to] = runs_[a];
            orders_[to] = orders_[a];
        }
        items_[to]->Side().loopSlots[id_] = static_cast<std::uint32_t>(to);
    }
    waiting_.clear();
    holes_ = 0;
    last_ = orders_.empty() ? 0 : orders_.back();
}

} // namespace Engine
