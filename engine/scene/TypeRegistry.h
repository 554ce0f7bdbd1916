#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/scene/ContentError.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace Engine {

class SceneObject;
class Transform;
class Project;
using Json = nlohmann::json;

// Reading a field from a scene file.
struct ReadContext {
    struct DeferredRef {
        std::string pointer; // where the reference stands, for errors
        std::string path;
        std::function<void(SceneObject*)> assign; // throws FieldError when the target is wrong
        std::function<SceneObject*(std::string_view)> resolve;
        const void* file = nullptr; // the loader's record of the file it stands in
    };
    // Finds the object a path names, relative to the file the value stands in.
    std::function<SceneObject*(std::string_view)> resolve;
    std::vector<DeferredRef>* deferred = nullptr;
    const Project* project = nullptr;
    std::string pointer; // JSON pointer of the value being read
    const void* file = nullptr;

    // References are resolved once every object of the file exists.
    void DeferRef(std::string path, std::function<void(SceneObject*)> assign) {
        deferred->push_back(
            DeferredRef{pointer, std::move(path), std::move(assign), resolve, file});
    }
};

// Writing a field to a scene file.
struct WriteContext {
    const Project* project = nullptr;
};

// Copying fields from an original tree to its copy: references into the original tree
// are mapped onto the copy.
struct CopyContext {
    std::function<SceneObject*(SceneObject*)> remap;
    // The copy of a component of the original tree, or none for one that was not copied.
    std::function<Component*(const Component*)> remapComponent;
};

std::string_view JsonTypeName(const Json& j);

// The values a designer may give a number field: files with a value outside are refused
// at load, with the field and the range. Counts, sizes, lengths and pool sizes declare one
// wide enough for any level and small enough that no value can stall or exhaust the game.
struct FieldRange {
    double min = 0;
    double max = 0;
};

template <class T, class Enable = void> struct FieldCodec;

// Which values of a field type a FieldRange bounds: the number itself, each component of a
// vector, each item of a list of those.
template <class T, class Enable = void> struct RangeCheck {
    static constexpr bool kApplies = false;
};
template <class T>
struct RangeCheck<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr bool kApplies = true;
    static void Check(const T& v, const FieldRange& r);
};
template <int N> struct RangeCheck<glm::vec<N, float, glm::defaultp>> {
    static constexpr bool kApplies = true;
    static void Check(const glm::vec<N, float, glm::defaultp>& v, const FieldRange& r) {
        for (int i = 0; i < N; ++i) {
            RangeCheck<float>::Check(v[i], r);
        }
    }
};
template <class T> struct RangeCheck<std::vector<T>, std::enable_if_t<RangeCheck<T>::kApplies>> {
    static constexpr bool kApplies = true;
    static void Check(const std::vector<T>& v, const FieldRange& r) {
        for (const T& item : v) {
            RangeCheck<T>::Check(item, r);
        }
    }
};
[[noreturn]] void ThrowOutsideRange(double value, const FieldRange& r);
[[noreturn]] void ThrowItemCount(size_t count, size_t min, size_t max);
template <class T>
void RangeCheck<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>>::Check(
    const T& v, const FieldRange& r) {
    const auto d = static_cast<double>(v);
    if (!(d >= r.min && d <= r.max)) {
        ThrowOutsideRange(d, r);
    }
}

template <class T> struct IsList : std::false_type {};
template <class T> struct IsList<std::vector<T>> : std::true_type {};

template <class T> struct Fields;
template <class T> Json FieldSchema();

struct FieldInfo {
    std::string name;
    std::function<void(void*, const Json&, ReadContext&)> read;
    std::function<Json(const void*, WriteContext&)> write;
    std::function<void(const void*, void*, CopyContext&)> copy;
    std::optional<FieldRange> range;
    // How many items a list field may hold.
    std::optional<FieldRange> items;
    // Set for field types a range applies to (numbers, vectors, lists of them): throws
    // FieldError when a value of the field lies outside [min, max].
    std::function<void(const void*, const FieldRange&)> checkRange;
    // Set for list fields: the number of items.
    std::function<size_t(const void*)> countItems;
    // How a value of the field is written in a file ("number", "list of [x, y, z]"), for the
    // reference of components a designer reads.
    std::string (*kind)() = nullptr;
    // The JSON Schema of the field's type, without its limits (FieldSchema.h).
    Json (*schema)() = nullptr;
};

// The argument an operation takes when content calls it with one.
enum class OperationArgKind { Int, Float, String };
struct OperationArg {
    OperationArgKind kind = OperationArgKind::Int;
    std::int32_t i = 0;
    float f = 0;
    std::string s;
};
struct ArgOperation {
    OperationArgKind kind;
    std::function<void(Component&, const OperationArg&)> call;
};
std::string_view OperationArgKindName(OperationArgKind kind);

struct TypeInfo {
    std::string name;
    // What the component is for, in one line, for the reference of components.
    std::string description;
    std::type_index type = typeid(void);
    std::function<Component*(SceneObject&)> add;
    void* (*self)(Component*) = nullptr;
    const void* (*selfConst)(const Component*) = nullptr;
    std::vector<FieldInfo> fields;
    std::map<std::string, std::function<void(Component&)>, std::less<>> operations;
    // Run once the scene's references are resolved; throws InvalidField when the component
    // cannot work as the file has it.
    std::function<void(const Component&)> check;
    // Operations that take one argument; a name is in one map or the other.
    std::map<std::string, ArgOperation, std::less<>> argOperations;

    const FieldInfo* FindField(std::string_view field) const;
    const std::function<void(Component&)>* FindOperation(std::string_view operation) const;
    const ArgOperation* FindArgOperation(std::string_view operation) const;
};

namespace TypeRegistry {
void Add(std::unique_ptr<TypeInfo> info);
const TypeInfo* Find(std::string_view name);
const TypeInfo* Find(std::type_index type);
std::vector<const TypeInfo*> All();
} // namespace TypeRegistry

// The fields and operations a type exposes to content. Components declare
// `static void Reflect(Engine::Fields<T>& f)`; plain records can do the same and are then
// read and written as JSON objects.
template <class T> struct Fields {
    std::vector<FieldInfo>* fields;
    std::map<std::string, std::function<void(Component&)>, std::less<>>* operations;
    std::function<void(const Component&)>* check = nullptr;
    std::map<std::string, ArgOperation, std::less<>>* argOperations = nullptr;

    template <class F, class C>
    requires std::is_base_of_v<C, T> Fields& Field(std::string name, F C::*member) {
        FieldInfo info;
        info.name = std::move(name);
        info.kind = &FieldCodec<F>::Kind;
        info.schema = &FieldSchema<F>;
        info.read = [member](void* self, const Json& j, ReadContext& ctx) {
            FieldCodec<F>::Read(static_cast<T*>(self)->*member, j, ctx);
        };
        info.write = [member](const void* self, WriteContext& ctx) {
            return FieldCodec<F>::Write(static_cast<const T*>(self)->*member, ctx);
        };
        info.copy = [member](const void* from, void* to, CopyContext& ctx) {
            FieldCodec<F>::Copy(static_cast<const T*>(from)->*member, static_cast<T*>(to)->*member,
                                ctx);
        };
        if constexpr (RangeCheck<F>::kApplies) {
            info.checkRange = [member](const void* self, const FieldRange& r) {
                RangeCheck<F>::Check(static_cast<const T*>(self)->*member, r);
            };
        }
        if constexpr (IsList<F>::value) {
            info.countItems = [member](const void* self) {
                return (static_cast<const T*>(self)->*member).size();
            };
        }
        fields->push_back(std::move(info));
        return *this;
    }

    // The range of the field declared last: `f.Field("_count", &T::_count).Range(1, 100)`.
    // A value outside it is refused at load with the field and the range.
    Fields& Range(double min, double max) {
        assert(!fields->empty() && fields->back().checkRange && min <= max &&
               "Range() follows the Field() of a number, vector or list of numbers");
        FieldInfo& f = fields->back();
        f.range = FieldRange{min, max};
        f.read = [read = std::move(f.read), check = f.checkRange,
                  range = *f.range](void* self, const Json& j, ReadContext& ctx) {
            read(self, j, ctx);
            check(self, range);
        };
        return *this;
    }

    // How many items the list field declared last may hold.
    Fields& Items(size_t min, size_t max) {
        assert(!fields->empty() && fields->back().countItems && min <= max &&
               "Items() follows the Field() of a list");
        FieldInfo& f = fields->back();
        f.items = FieldRange{static_cast<double>(min), static_cast<double>(max)};
        f.read = [read = std::move(f.read), min, max](void* self, const Json& j, ReadContext& ctx) {
            // Checked before reading, so a huge list costs nothing.
            if (j.is_array() && (j.size() < min || j.size() > max)) {
                ThrowItemCount(j.size(), min, max);
            }
            read(self, j, ctx);
        };
        return *this;
    }

    template <class C>
    requires std::is_base_of_v<C, T> Fields& Operation(std::string name, void (C::*method)()) {
        if (operations != nullptr) {
            (*operations)[std::move(name)] = [method](Component& c) {
                (static_cast<T&>(c).*method)();
            };
        }
        return *this;
    }

    // Operations with one argument (an integer, a number or a text), for callers that
    // carry one, like the trigger relay.
    template <class C>
    requires std::is_base_of_v<C, T> Fields& Operation(std::string name,
                                                       void (C::*method)(std::int32_t)) {
        return AddArgOperation(
            std::move(name), OperationArgKind::Int,
            [method](Component& c, const OperationArg& a) { (static_cast<T&>(c).*method)(a.i); });
    }
    template <class C>
    requires std::is_base_of_v<C, T> Fields& Operation(std::string name, void (C::*method)(float)) {
        return AddArgOperation(
            std::move(name), OperationArgKind::Float,
            [method](Component& c, const OperationArg& a) { (static_cast<T&>(c).*method)(a.f); });
    }
    template <class C>
    requires std::is_base_of_v<C, T> Fields& Operation(std::string name,
                                                       void (C::*method)(const std::string&)) {
        return AddArgOperation(
            std::move(name), OperationArgKind::String,
            [method](Component& c, const OperationArg& a) { (static_cast<T&>(c).*method)(a.s); });
    }
    Fields& AddArgOperation(std::string name, OperationArgKind kind,
                            std::function<void(Component&, const OperationArg&)> call) {
        if (argOperations != nullptr) {
            assert((operations == nullptr || operations->count(name) == 0) &&
                   "an operation name is taken once, with or without an argument");
            (*argOperations)[std::move(name)] = ArgOperation{kind, std::move(call)};
        }
        return *this;
    }

    // A check of the loaded component as a whole (for what no single field can tell, like
    // two references that must differ); it throws InvalidField.
    Fields& Check(void (*fn)(const T&)) {
        if (check != nullptr) {
            *check = [fn](const Component& c) { fn(static_cast<const T&>(c)); };
        }
        return *this;
    }
};

template <class T>
concept Reflectable = requires(Fields<T>& f) {
    T::Reflect(f);
};

template <class T> const std::vector<FieldInfo>& RecordFields() {
    static const std::vector<FieldInfo> fields = [] {
        std::vector<FieldInfo> out;
        Fields<T> builder{&out, nullptr};
        T::Reflect(builder);
        return out;
    }();
    return fields;
}

template <class T> bool RegisterComponent(std::string name, std::string description = {}) {
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->description = std::move(description);
    info->type = typeid(T);
    info->add = [](SceneObject& o) -> Component* { return o.AddComponent<T>(); };
    info->self = [](Component* c) -> void* { return static_cast<T*>(c); };
    info->selfConst = [](const Component* c) -> const void* { return static_cast<const T*>(c); };
    if constexpr (Reflectable<T>) {
        Fields<T> builder{&info->fields, &info->operations, &info->check, &info->argOperations};
        T::Reflect(builder);
    }
    TypeRegistry::Add(std::move(info));
    return true;
}

#define ENGINE_CONCAT_INNER(a, b) a##b
#define ENGINE_CONCAT(a, b) ENGINE_CONCAT_INNER(a, b)
// Registers a component type under the name scene files use for it, optionally with a
// one-line description of what it is for: ENGINE_REGISTER_COMPONENT(Type, "Name", "Does X.").
#define ENGINE_REGISTER_COMPONENT(Type, ...)                                                       \
    namespace {                                                                                    \
    [[maybe_unused]] const bool                                                                    \
        ENGINE_CONCAT(kRegistered_, __COUNTER__) = ::Engine::RegisterComponent<Type>(__VA_ARGS__); \
    }

} // namespace Engine

// The codecs of the field types, which need everything above.
#include "engine/scene/FieldCodecs.h"
#include "engine/scene/RefCodec.h"
// The schemas of the field types, which every Field() above takes the address of.
#include "engine/scene/FieldSchema.h"
