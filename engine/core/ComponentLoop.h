#pragma once

#include "engine/core/Component.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

// One of the runtime's per-frame loops: the components that have its call, in creation
// order. Taking one out leaves a hole that walks skip, so destroying a component costs the
// same however long the loop is; the holes are closed in one ordered pass once they make up
// three quarters of the loop, between walks. (Closing them writes to every remaining
// component, which in a large scene is memory the cache no longer holds: waiting that long
// makes it one such write per three removals.)
class ComponentLoop {
public:
    explicit ComponentLoop(int id) : id_(id) {}

    void Add(Component& c) {
        c.loopSlots_[id_] = static_cast<std::uint32_t>(items_.size());
        items_.push_back(&c);
    }
    void Remove(Component& c) {
        items_[c.loopSlots_[id_]] = nullptr;
        ++holes_;
    }
    // Not during a walk: it moves the entries.
    void Tidy() {
        if (holes_ * 4 <= items_.size() * 3) {
            return;
        }
        std::size_t kept = 0;
        for (Component* c : items_) {
            if (c != nullptr) {
                c->loopSlots_[id_] = static_cast<std::uint32_t>(kept);
                items_[kept++] = c;
            }
        }
        items_.resize(kept);
        holes_ = 0;
    }

    // Entries may be holes (null).
    std::size_t Size() const { return items_.size(); }
    Component* At(std::size_t i) const { return items_[i]; }

private:
    int id_;
    std::vector<Component*> items_;
    std::size_t holes_ = 0;
};

} // namespace Engine
