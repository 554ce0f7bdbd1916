#include "engine/core/ComponentLoop.h"

namespace Engine {

ComponentLoop::ComponentLoop(int id) : id_(id) {
    // Room for what a busy frame switches back on, so that it allocates nothing.
    waiting_.reserve(64);
}

void ComponentLoop::Settle() {
    if (waiting_.empty() && holes_ * 4 <= items_.size() * 3) {
        return;
    }
    // The entries before the first hole and the first waiting entry's place stay where
    // they are, and so do their components' slots.
    std::size_t from = items_.size();
    if (!waiting_.empty()) {
        from = static_cast<std::size_t>(Find(items_, waiting_.front().order) - items_.begin());
    }
    for (std::size_t i = 0; i < from; ++i) {
        if (items_[i].component == nullptr) {
            from = i;
            break;
        }
    }
    // In place: the holes closed from there on, then the waiting entries merged in from the
    // back, so that nothing is allocated while the array has room (the holes of the
    // components that wait are that room).
    std::size_t kept = from;
    for (std::size_t i = from; i < items_.size(); ++i) {
        if (items_[i].component != nullptr) {
            items_[kept++] = items_[i];
        }
    }
    std::size_t a = kept, b = waiting_.size();
    items_.resize(kept + b);
    for (std::size_t to = kept + b; to > from;) {
        --to;
        if (b > 0 && (a == from || waiting_[b - 1].order > items_[a - 1].order)) {
            items_[to] = waiting_[--b];
        } else {
            items_[to] = items_[--a];
        }
        items_[to].component->loopSlots_[id_] = static_cast<std::uint32_t>(to);
    }
    waiting_.clear();
    holes_ = 0;
    last_ = items_.empty() ? 0 : items_.back().order;
}

} // namespace Engine
