#include "engine/animation/Animator.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace Engine {

ENGINE_REGISTER_COMPONENT(Animator, "Animator")

void Animator::Reflect(Fields<Animator>& f) {
    f.Field("_floats", &Animator::_floats)
        .Items(0, 256)
        .Field("_bools", &Animator::_bools)
        .Items(0, 256);
}

namespace {
template <class List> auto FindIn(List& list, std::string_view name) -> decltype(&list[0]) {
    for (auto& p : list) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}
} // namespace

Animator::FloatParameter* Animator::FindFloat(std::string_view name) {
    return FindIn(_floats, name);
}
const Animator::FloatParameter* Animator::FindFloat(std::string_view name) const {
    return FindIn(_floats, name);
}
Animator::BoolParameter* Animator::FindBool(std::string_view name) {
    return FindIn(_bools, name);
}
const Animator::BoolParameter* Animator::FindBool(std::string_view name) const {
    return FindIn(_bools, name);
}

void Animator::ReportUnknown(std::string_view kind, std::string_view name) const {
    // Every frame would ask again; one line per name says it. The check builds no string,
    // so a misnamed parameter costs no allocation on the frames after the first.
    const auto isThis = [&](const std::string& key) {
        return key.size() == kind.size() + 1 + name.size() && key.starts_with(kind) &&
               key[kind.size()] == ':' && key.ends_with(name);
    };
    if (std::find_if(_reported.begin(), _reported.end(), isThis) != _reported.end()) {
        return;
    }
    _reported.push_back(std::string(kind) + ":" + std::string(name));
    Log::Warning("Animator has no " + std::string(kind) + " parameter '" + std::string(name) + "'",
                 &GetSceneObject());
}

void Animator::SetFloat(std::string_view name, float value) {
    if (FloatParameter* p = FindFloat(name)) {
        p->value = value;
        return;
    }
    ReportUnknown("float", name);
}

void Animator::SetBool(std::string_view name, bool value) {
    if (BoolParameter* p = FindBool(name)) {
        p->value = value;
        return;
    }
    ReportUnknown("bool", name);
}

float Animator::GetFloat(std::string_view name) const {
    if (const FloatParameter* p = FindFloat(name)) {
        return p->value;
    }
    ReportUnknown("float", name);
    return 0;
}

bool Animator::GetBool(std::string_view name) const {
    if (const BoolParameter* p = FindBool(name)) {
        return p->value;
    }
    ReportUnknown("bool", name);
    return false;
}

void Animator::AddFloat(std::string name, float value) {
    if (FindFloat(name) == nullptr) {
        _floats.push_back({std::move(name), value});
    }
}

void Animator::AddBool(std::string name, bool value) {
    if (FindBool(name) == nullptr) {
        _bools.push_back({std::move(name), value});
    }
}

} // namespace Engine
