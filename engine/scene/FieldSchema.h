#pragma once

// The JSON Schema of a field type, for editors that check and complete content files as
// they are typed. A codec says it with `static Json Schema()`; the types the other codecs
// are built from (numbers, text, vectors, lists, records, references) are known here. A
// type that says nothing accepts any value, so a schema never refuses what the loader reads.

#include "engine/scene/TypeRegistry.h"

#include <limits>

namespace Engine {

template <class T> struct IsRefField : std::false_type {};
template <class T> struct IsRefField<Ref<T>> : std::true_type {};

// The schema of a record's fields: an object of exactly those members.
Json RecordSchema(const std::vector<FieldInfo>& fields);
// A field's schema with its declared limits: a range on every number in it, an item count
// on the list.
Json LimitedFieldSchema(const FieldInfo& field);

template <class T> Json FieldSchema() {
    if constexpr (requires { FieldCodec<T>::Schema(); }) {
        return FieldCodec<T>::Schema();
    } else if constexpr (std::is_same_v<T, bool>) {
        return {{"type", "boolean"}};
    } else if constexpr (std::is_integral_v<T>) {
        return {{"type", "integer"},
                {"minimum", std::numeric_limits<T>::min()},
                {"maximum", std::numeric_limits<T>::max()}};
    } else if constexpr (std::is_floating_point_v<T>) {
        return {{"type", "number"},
                {"minimum", -static_cast<double>(std::numeric_limits<float>::max())},
                {"maximum", static_cast<double>(std::numeric_limits<float>::max())}};
    } else if constexpr (std::is_same_v<T, std::string>) {
        return {{"type", "string"}};
    } else if constexpr (std::is_same_v<T, glm::vec2> || std::is_same_v<T, glm::vec3> ||
                         std::is_same_v<T, glm::vec4> || std::is_same_v<T, glm::quat>) {
        constexpr int n = std::is_same_v<T, glm::vec2> ? 2 : std::is_same_v<T, glm::vec4> ? 4 : 3;
        return {
            {"type", "array"}, {"items", FieldSchema<float>()}, {"minItems", n}, {"maxItems", n}};
    } else if constexpr (IsList<T>::value) {
        return {{"type", "array"}, {"items", FieldSchema<typename T::value_type>()}};
    } else if constexpr (IsRefField<T>::value) {
        return {{"type", {"string", "null"}}};
    } else if constexpr (Reflectable<T> && !std::is_base_of_v<Component, T>) {
        return RecordSchema(RecordFields<T>());
    } else {
        return Json::object();
    }
}

} // namespace Engine
