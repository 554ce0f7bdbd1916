#include "engine/core/Component.h"

#include "engine/core/ObjectHost.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeNames.h"

namespace Engine {

namespace {
// Never destroyed: components held by statics may outlive any order of static destruction.
SlabPool& Pool() {
    static SlabPool& pool = *new SlabPool;
    return pool;
}
} // namespace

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
