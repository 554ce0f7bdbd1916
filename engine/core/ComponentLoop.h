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
    explicit ComponentLoop(int id);

    void Add(Component& c) {
        if (c.order_ > last_) {
            c.loopSlots_[id_] = static_cast<std::uint32_t>(items_.size());
            items_.push_back({&c, c.order_});
            last_ = c.order_;
            return;
        }
        c.loopSlots_[id_] = kWaiting;
        waiting_.insert(Find(waiting_, c.order_), Entry{&c, c.order_});
    }
    void Remove(Component& c) {
        const std::uint32_t slot = c.loopSlots_[id_];
        if (slot != kWaiting) {
            items_[slot].component = nullptr;
            ++holes_;
            return;
        }
        waiting_.erase(Find(waiting_, c.order_));
    }

    // Calls `call` for every listed component in creation order. Walks may nest (a call
    // that walks the same loop); the entries are only moved when no walk is under way.
    template <class F> void Walk(F&& call) {
        if (walking_ == 0) {
            Settle();
        }
        ++walking_;
        // Indexed afresh each time: a call may append (and so move the array).
        std::size_t i = 0;
        while (i < items_.size() && waiting_.empty()) {
            Component* c = items_[i++].component;
            if (c != nullptr) {
                call(*c);
            }
        }
        if (!waiting_.empty()) {
            WalkWithWaiting(i, i > 0 ? items_[i - 1].order : 0, call);
        }
        --walking_;
    }

    // Between walks: merges the waiting entries and closes the holes when there are many.
    void Tidy() {
        if (walking_ == 0) {
            Settle();
        }
    }

private:
    struct Entry {
        Component* component; // null for a hole
        std::uint64_t order;  // the component's creation order, kept by a hole
    };
    static constexpr std::uint32_t kWaiting = 0xffffffffu;

    static std::vector<Entry>::iterator Find(std::vector<Entry>& list, std::uint64_t order) {
        return std::lower_bound(list.begin(), list.end(), order,
                                [](const Entry& e, std::uint64_t o) { return e.order < o; });
    }

    // From entry `i` on, with every place up to creation order `passed` behind the walk:
    // the next call is the array's entry or the first waiting one after `passed`, whichever
    // comes first. The waiting list may change during each call, so it is searched anew.
    template <class F> void WalkWithWaiting(std::size_t i, std::uint64_t passed, F& call) {
        for (;;) {
            const auto next =
                std::upper_bound(waiting_.begin(), waiting_.end(), passed,
                                 [](std::uint64_t o, const Entry& e) { return o < e.order; });
            const bool inArray = i < items_.size();
            // A tie is the waiting entry's own hole: its old place, which it takes.
            if (next != waiting_.end() && (!inArray || next->order <= items_[i].order)) {
                passed = next->order;
                call(*next->component);
                continue;
            }
            if (!inArray) {
                return;
            }
            const Entry e = items_[i++];
            passed = e.order;
            if (e.component != nullptr) {
                call(*e.component);
            }
        }
    }

    void Settle();

    int id_;
    std::vector<Entry> items_;   // ascending creation order
    std::vector<Entry> waiting_; // ascending creation order, no holes
    std::uint64_t last_ = 0;     // no entry of the array comes later than this
    std::size_t holes_ = 0;
    int walking_ = 0;
};

} // namespace Engine
