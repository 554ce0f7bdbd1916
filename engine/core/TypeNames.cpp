/*
 * A process-wide map from C++ type to registered name, filled by Add and read by Of.
 */
#include "engine/core/TypeNames.h"

#include <unordered_map>

namespace Engine::TypeNames {

namespace {
std::unordered_map<std::type_index, std::string_view>& Table() {
    static std::unordered_map<std::type_index, std::string_view> table;
    return table;
}
} // namespace

void Add(std::type_index type, std::string_view name) {
    // Adding a type again replaces its name.
    Table()[type] = name;
}

std::string_view Of(std::type_index type) {
    // Uses find because indexing would insert an entry for each unknown type.
    const auto it = Table().find(type);
    return it == Table().end() ? std::string_view() : it->second;
}

} // namespace Engine::TypeNames
