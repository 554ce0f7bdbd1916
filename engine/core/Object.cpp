#include "engine/core/Object.h"

#include <vector>

namespace Engine {

namespace {
using Slot = detail::ObjectSlot;

struct Table {
    std::vector<Slot> slots{Slot{}}; // slot 0 is never used
    std::vector<std::uint32_t> free;
    std::uint64_t nextInstanceId = 1;
};

// Never destroyed: objects held by other statics (shared materials) may outlive any order
// of static destruction, and their destructors still write here.
Table& Objects() {
    static Table& table = *new Table;
    return table;
}
} // namespace

Object::Object() {
    Table& table = Objects();
    std::uint32_t index;
    if (!table.free.empty()) {
        index = table.free.back();
        table.free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(table.slots.size());
        table.slots.push_back(Slot{});
        // Every slot may come free at once: room for that, so destroying allocates nothing.
        table.free.reserve(table.slots.capacity());
        detail::objectSlots = {table.slots.data(), static_cast<std::uint32_t>(table.slots.size())};
    }
    table.slots[index].object = this;
    handle_ = Handle{index, table.slots[index].generation};
    instanceId_ = table.nextInstanceId++;
}

const std::string& Object::Name() const {
    // Never destroyed, like the table.
    static const std::string& none = *new std::string;
    return none;
}

Object::~Object() {
    Table& table = Objects();
    Slot& slot = table.slots[handle_.index];
    slot.object = nullptr;
    ++slot.generation;
    if (slot.generation == 0) {
        slot.generation = 1;
    }
    table.free.push_back(handle_.index);
}

} // namespace Engine
