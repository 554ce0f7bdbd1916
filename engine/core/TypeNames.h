#pragma once

#include <string_view>
#include <typeindex>

namespace Engine {

// The names component types are registered under ("Game.LevelLoader"), so a component can
// say its type's name without knowing the type registry above it (engine/scene), which
// fills this table as types register.
namespace TypeNames {
// `name` must outlive every lookup (the registry keeps its types for the process).
void Add(std::type_index type, std::string_view name);
// Empty for a type that was never registered.
std::string_view Of(std::type_index type);
} // namespace TypeNames

} // namespace Engine
