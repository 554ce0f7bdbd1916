#pragma once

// How references to objects and components are read as paths, written and copied. Part of
// the type registry: included at the end of engine/scene/TypeRegistry.h, which is the
// header to include.
#include "engine/scene/TypeRegistry.h"

namespace Engine {

// References: a path to an object in the same file ("Canvas/Panel"), or null. A
// reference to a component names the object that carries it; "Path@Type" picks a
// component by its registered type name.
SceneObject* RefTargetObject(const Object* target);
std::string RefPath(const Object* target);
Object* SelectRefTarget(SceneObject& object, std::string_view typeName,
                        const std::function<Object*(SceneObject&)>& pick);
// "object path", or "object path (Type)" for a reference to a component: its registered
// name, or the class name of a base several registered types share.
std::string RefKind(std::type_index type, bool component);

// A reference as written: "object path", or "object path@Type" to pick one component.
struct WrittenRef {
    std::string object;
    std::string type; // empty when none is named
};
WrittenRef SplitRefPath(std::string written);

template <class T> struct FieldCodec<Ref<T>> {
    static void Read(Ref<T>& ref, const Json& j, ReadContext& ctx) {
        if (j.is_null()) {
            ref.Reset();
            return;
        }
        if (!j.is_string()) {
            ThrowWrongType("a path to an object, or null", j);
        }
        WrittenRef path = SplitRefPath(j.get<std::string>());
        Ref<T>* target = &ref;
        ctx.DeferRef(path.object, [target, typeName = std::move(path.type)](SceneObject* object) {
            Object* picked = SelectRefTarget(*object, typeName, [](SceneObject& o) -> Object* {
                if constexpr (std::is_same_v<T, SceneObject>) {
                    return &o;
                } else if constexpr (std::is_same_v<T, Transform>) {
                    return &o.GetTransform();
                } else {
                    return o.GetComponent<T>();
                }
            });
            T* typed = dynamic_cast<T*>(picked);
            if (typed == nullptr) {
                throw FieldError("object '" + object->Name() +
                                 "' has nothing of the referenced type" +
                                 (typeName.empty() ? std::string() : " '" + typeName + "'"));
            }
            *target = Ref<T>(typed);
        });
    }
    static std::string Kind() { return RefKind(typeid(T), std::is_base_of_v<Component, T>); }
    static Json Write(const Ref<T>& ref, WriteContext&) {
        const T* target = ref.Get();
        if (target == nullptr) {
            return nullptr;
        }
        return RefPath(target);
    }
    static void Copy(const Ref<T>& a, Ref<T>& b, CopyContext& ctx) {
        T* target = a.Get();
        if (target == nullptr) {
            b.Reset();
            return;
        }
        SceneObject* original = RefTargetObject(target);
        SceneObject* mapped = original ? ctx.remap(original) : nullptr;
        if (mapped == nullptr || mapped == original) {
            b = a;
            return;
        }
        if constexpr (std::is_same_v<T, SceneObject>) {
            b = Ref<T>(mapped);
        } else if constexpr (std::is_same_v<T, Transform>) {
            b = Ref<T>(&mapped->GetTransform());
        } else {
            Component* copy = ctx.remapComponent
                                  ? ctx.remapComponent(dynamic_cast<const Component*>(target))
                                  : nullptr;
            b = copy ? Ref<T>(dynamic_cast<T*>(copy)) : a;
        }
    }
};

} // namespace Engine
