/*
 * Converts DeactivateType to and from JSON and describes its accepted forms, with one name table
 * behind reading, writing and the schema. Known values are written as names, so a file that holds
 * 1 is written back as "FreezeRigidbody".
 */
#include "game/Orvel.Director/DeactivateType.h"

#include <array>
#include <string>
#include <utility>

namespace Engine {

using Orvel::Director::DeactivateType;

namespace {
constexpr std::array<std::pair<const char*, DeactivateType>, 3> kNames{{
    {"Disable", DeactivateType::Disable},
    {"FreezeRigidbody", DeactivateType::FreezeRigidbody},
    {"DeactivateListOnly", DeactivateType::DeactivateListOnly},
}};
} // namespace

std::string FieldCodec<DeactivateType>::Kind() {
    std::string names;
    for (const auto& [name, value] : kNames) {
        names += (names.empty() ? "" : ", ") + std::string(name);
    }
    return "one of " + names;
}

Json FieldCodec<DeactivateType>::Schema() {
    Json names = Json::array();
    for (const auto& [name, value] : kNames) {
        names.push_back(name);
    }
    // A number is read as the value itself.
    return {{"anyOf", {{{"enum", names}}, {{"type", "integer"}}}}};
}

void FieldCodec<DeactivateType>::Read(DeactivateType& v, const Json& j, ReadContext& ctx) {
    if (j.is_string()) {
        // Names must match exactly, including case; v keeps its old value when none does.
        const std::string name = j.get<std::string>();
        for (const auto& [n, value] : kNames) {
            if (name == n) {
                v = value;
                return;
            }
        }
        // The names in this message are typed out, so they need changing together with kNames.
        throw FieldError("unknown deactivate type '" + name +
                         "' (Disable, FreezeRigidbody, DeactivateListOnly)");
    }
    // Numbers are not checked against the table: 7 is kept as a value without a name, and Write
    // gives 7 back.
    std::int32_t number = 0;
    FieldCodec<std::int32_t>::Read(number, j, ctx);
    v = static_cast<DeactivateType>(number);
}

Json FieldCodec<DeactivateType>::Write(const DeactivateType& v, WriteContext&) {
    for (const auto& [n, value] : kNames) {
        if (v == value) {
            return n;
        }
    }
    return static_cast<std::int32_t>(v);
}

} // namespace Engine
