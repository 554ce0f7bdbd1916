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

// ---- codecs for the field types content uses ----

[[noreturn]] void ThrowWrongType(std::string_view expected, const Json& got);

template <> struct FieldCodec<bool> {
    static void Read(bool& v, const Json& j, ReadContext&) {
        if (!j.is_boolean()) {
            ThrowWrongType("true or false", j);
        }
        v = j.get<bool>();
    }
    static std::string Kind() { return "true or false"; }
    static Json Write(const bool& v, WriteContext&) { return v; }
    static void Copy(const bool& a, bool& b, CopyContext&) { b = a; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Read(T& v, const Json& j, ReadContext&) {
        // Checked against T's range first: a number that does not fit must not wrap onto
        // some other, valid-looking value.
        if (j.is_number_unsigned()) {
            const auto u = j.get<std::uint64_t>();
            if (std::in_range<T>(u)) {
                v = static_cast<T>(u);
                return;
            }
            ThrowOutOfRange(j);
        }
        if (j.is_number_integer()) {
            const auto i = j.get<std::int64_t>();
            if (std::in_range<T>(i)) {
                v = static_cast<T>(i);
                return;
            }
            ThrowOutOfRange(j);
        }
        if (j.is_number_float()) {
            // [low, high): both bounds are powers of two, exact as doubles.
            constexpr double high =
                2.0 * static_cast<double>(std::numeric_limits<T>::max() / 2 + 1);
            constexpr double low = std::is_signed_v<T> ? -high : 0.0;
            const double d = j.get<double>();
            if (d == std::trunc(d)) {
                if (d >= low && d < high) {
                    v = static_cast<T>(d);
                    return;
                }
                ThrowOutOfRange(j);
            }
        }
        ThrowWrongType("an integer", j);
    }
    [[noreturn]] static void ThrowOutOfRange(const Json& j) {
        throw FieldError(fmt::format("expected an integer from {} to {}, got {}",
                                     static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                                     static_cast<std::uint64_t>(std::numeric_limits<T>::max()),
                                     j.dump()));
    }
    static std::string Kind() { return "integer"; }
    static Json Write(const T& v, WriteContext&) { return v; }
    static void Copy(const T& a, T& b, CopyContext&) { b = a; }
};

// A number that fits T (a 32-bit float field refuses what it would turn into infinity).
template <class T> T ReadFloatingPoint(const Json& j) {
    if (!j.is_number()) {
        ThrowWrongType("a number", j);
    }
    const double d = j.get<double>();
    if (!(std::abs(d) <= static_cast<double>(std::numeric_limits<T>::max()))) {
        throw FieldError(fmt::format("{} is too large a number for this field", j.dump()));
    }
    return static_cast<T>(d);
}

template <class T> struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Read(T& v, const Json& j, ReadContext&) { v = ReadFloatingPoint<T>(j); }
    static std::string Kind() { return "number"; }
    static Json Write(const T& v, WriteContext&) { return v; }
    static void Copy(const T& a, T& b, CopyContext&) { b = a; }
};

template <> struct FieldCodec<std::string> {
    static void Read(std::string& v, const Json& j, ReadContext&) {
        if (!j.is_string()) {
            ThrowWrongType("a string", j);
        }
        v = j.get<std::string>();
    }
    static std::string Kind() { return "text"; }
    static Json Write(const std::string& v, WriteContext&) { return v; }
    static void Copy(const std::string& a, std::string& b, CopyContext&) { b = a; }
};

template <int N> struct VecCodec {
    using V = glm::vec<N, float, glm::defaultp>;
    static void Read(V& v, const Json& j, ReadContext&) {
        if (!j.is_array() || j.size() != N) {
            ThrowWrongType(N == 2   ? "an array of 2 numbers"
                           : N == 3 ? "an array of 3 numbers"
                                    : "an array of 4 numbers",
                           j);
        }
        V read{};
        for (int i = 0; i < N; ++i) {
            const Json& item = j[static_cast<size_t>(i)];
            if (!item.is_number()) {
                throw FieldError(
                    fmt::format("item {} is {}, expected a number", i, JsonTypeName(item)));
            }
            try {
                read[i] = ReadFloatingPoint<float>(item);
            } catch (const FieldError& e) {
                throw FieldError(fmt::format("item {}: {}", i, e.what()));
            }
        }
        v = read;
    }
    static std::string Kind() { return N == 2 ? "[x, y]" : N == 3 ? "[x, y, z]" : "[x, y, z, w]"; }
    static Json Write(const V& v, WriteContext&) {
        Json out = Json::array();
        for (int i = 0; i < N; ++i) {
            out.push_back(v[i]);
        }
        return out;
    }
    static void Copy(const V& a, V& b, CopyContext&) { b = a; }
};
template <> struct FieldCodec<glm::vec2> : VecCodec<2> {};
template <> struct FieldCodec<glm::vec3> : VecCodec<3> {};
template <> struct FieldCodec<glm::vec4> : VecCodec<4> {};

// Rotations are written as Euler angles in degrees (x, then y, then z, applied z-x-y as
// the usual engine convention: yaw about y outermost).
glm::quat QuatFromEulerDegrees(glm::vec3 degrees);
glm::vec3 EulerDegreesFromQuat(glm::quat q);

template <> struct FieldCodec<glm::quat> {
    static void Read(glm::quat& q, const Json& j, ReadContext& ctx) {
        glm::vec3 e{0.0f};
        FieldCodec<glm::vec3>::Read(e, j, ctx);
        q = QuatFromEulerDegrees(e);
    }
    static std::string Kind() { return "rotation [x, y, z] in degrees"; }
    static Json Write(const glm::quat& q, WriteContext& ctx) {
        return FieldCodec<glm::vec3>::Write(EulerDegreesFromQuat(q), ctx);
    }
    static void Copy(const glm::quat& a, glm::quat& b, CopyContext&) { b = a; }
};

template <class T> struct FieldCodec<std::vector<T>> {
    static void Read(std::vector<T>& v, const Json& j, ReadContext& ctx) {
        if (!j.is_array()) {
            ThrowWrongType("an array", j);
        }
        v.clear();
        v.resize(j.size());
        const std::string base = ctx.pointer;
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.pointer = base + "/" + std::to_string(i);
            FieldCodec<T>::Read(v[i], j[i], ctx);
        }
        ctx.pointer = base;
    }
    static std::string Kind() { return "list of " + FieldCodec<T>::Kind(); }
    static Json Write(const std::vector<T>& v, WriteContext& ctx) {
        Json out = Json::array();
        for (const T& item : v) {
            out.push_back(FieldCodec<T>::Write(item, ctx));
        }
        return out;
    }
    static void Copy(const std::vector<T>& a, std::vector<T>& b, CopyContext& ctx) {
        b.resize(a.size());
        for (size_t i = 0; i < a.size(); ++i) {
            FieldCodec<T>::Copy(a[i], b[i], ctx);
        }
    }
};

// Records that reflect their fields are JSON objects of those fields.
void ReadRecord(void* self, const std::vector<FieldInfo>& fields, const Json& j, ReadContext& ctx,
                std::string_view typeName);
Json WriteRecord(const void* self, const std::vector<FieldInfo>& fields, WriteContext& ctx);
// "{a, b, c}": the members of a record.
std::string RecordKind(const std::vector<FieldInfo>& fields);

template <class T>
struct FieldCodec<T, std::enable_if_t<Reflectable<T> && !std::is_base_of_v<Component, T>>> {
    static void Read(T& v, const Json& j, ReadContext& ctx) {
        ReadRecord(&v, RecordFields<T>(), j, ctx, "record");
    }
    static std::string Kind() { return RecordKind(RecordFields<T>()); }
    static Json Write(const T& v, WriteContext& ctx) {
        return WriteRecord(&v, RecordFields<T>(), ctx);
    }
    static void Copy(const T& a, T& b, CopyContext& ctx) {
        for (const FieldInfo& f : RecordFields<T>()) {
            f.copy(&a, &b, ctx);
        }
    }
};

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

// The schemas of the field types, which every Field() above takes the address of.
#include "engine/scene/FieldSchema.h"
