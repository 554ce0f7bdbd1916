#include "engine/core/Component.h"

#include "engine/core/Runtime.h"
#include "engine/scene/TypeRegistry.h"

namespace Engine {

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
    if (owner_ == nullptr || owner_->IsBuilding() || !Runtime::HasCurrent() || destroying_) {
        return;
    }
    if (enabled) {
        Runtime::Current().ComponentEnabled(*this);
    } else {
        Runtime::Current().ComponentDisabled(*this);
    }
}

std::string_view Component::TypeName() const {
    const TypeInfo* info = TypeRegistry::Find(typeid(*this));
    return info ? std::string_view(info->name) : std::string_view();
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return Runtime::Current().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    Runtime::Current().StopRoutine(handle);
}

void Component::InvokeLater(std::string_view operation, float seconds) {
    Runtime::Current().InvokeLater(*this, operation, seconds);
}

} // namespace Engine
