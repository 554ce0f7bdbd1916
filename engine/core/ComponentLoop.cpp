#include "engine/core/ComponentLoop.h"

namespace Engine {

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
    scratch_.clear();
    for (std::size_t i = from; i < items_.size(); ++i) {
        if (items_[i].component != nullptr) {
            scratch_.push_back(items_[i]);
        }
    }
    items_.resize(from);
    std::size_t a = 0, b = 0;
    while (a < scratch_.size() || b < waiting_.size()) {
        const bool fromArray =
            b == waiting_.size() || (a < scratch_.size() && scratch_[a].order < waiting_[b].order);
        const Entry e = fromArray ? scratch_[a++] : waiting_[b++];
        e.component->loopSlots_[id_] = static_cast<std::uint32_t>(items_.size());
        items_.push_back(e);
    }
    scratch_.clear();
    waiting_.clear();
    holes_ = 0;
    last_ = items_.empty() ? 0 : items_.back().order;
}

} // namespace Engine
