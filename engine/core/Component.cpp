#include "engine/core/Component.h"

#include "engine/core/ObjectHost.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeNames.h"

#include <memory>
#include <vector>

namespace Engine {

namespace {
// Never destroyed: components held by statics may outlive any order of static destruction.
SlabPool& Pool() {
    static SlabPool& pool = *new SlabPool;
    return pool;
}

// Never destroyed either. Records live in chunks that never move, so a record stays where
// it is while components are made (an OnEnable that adds a component does not move its
// caller's).
struct RecordTable {
    std::vector<std::unique_ptr<detail::ComponentRecord[]>> chunks;
    std::vector<detail::ComponentRecord*> starts; // each chunk's first record
    std::vector<std::uint32_t> free;
    std::uint32_t used = 0; // records from the front that have ever been handed out
};
RecordTable& Records() {
    static RecordTable& table = *new RecordTable;
    return table;
}

std::uint32_t TakeRecord() {
    RecordTable& table = Records();
    std::uint32_t index;
    if (!table.free.empty()) {
        index = table.free.back();
        table.free.pop_back();
    } else {
        index = table.used++;
        if ((index >> detail::kRecordChunkShift) == table.chunks.size()) {
            table.chunks.push_back(
                std::make_unique<detail::ComponentRecord[]>(detail::kRecordChunk));
            table.starts.push_back(table.chunks.back().get());
            // Every record may come free at once: room for that, so destroying allocates
            // nothing.
            table.free.reserve(table.chunks.size() * detail::kRecordChunk);
            detail::componentRecords = table.starts.data();
        }
    }
    detail::RecordAt(index) = detail::ComponentRecord{};
    return index;
}
} // namespace

// What a walk touches of a component is its own fields past these: keep it at an owner, an
// index and flags beyond the engine object (checked where pointers are 8 bytes).
static_assert(sizeof(void*) != 8 || sizeof(Component) <= sizeof(Object) + 16);

Component::Component() : record_(TakeRecord()) {}

Component::~Component() {
    Records().free.push_back(record_);
}

void* Component::operator new(std::size_t size) {
    return Pool().Allocate(size);
}

void Component::operator delete(void* p, std::size_t size) noexcept {
    Pool().Free(p, size);
}

SlabPool::Usage Component::PoolUsage() {
    return Pool().Measure();
}

Transform& Component::GetTransform() const {
    return owner_->GetTransform();
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && owner_ != nullptr && owner_->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    ObjectHost* host = ObjectHost::Current();
    if (owner_ == nullptr || owner_->IsBuilding() || host == nullptr || destroying_) {
        return;
    }
    if (enabled) {
        host->ComponentEnabled(*this);
    } else {
        host->ComponentDisabled(*this);
    }
}

std::string_view Component::TypeName() const {
    return TypeNames::Of(typeid(*this));
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return ObjectHost::Current()->StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    ObjectHost::Current()->StopRoutine(handle);
}

void Component::InvokeLater(std::string_view operation, float seconds) {
    ObjectHost::Current()->InvokeLater(*this, operation, seconds);
}

} // namespace Engine
