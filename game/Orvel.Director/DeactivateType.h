#pragma once

#include "engine/scene/TypeRegistry.h"

#include <cstdint>

namespace Orvel::Director {

// How a ragdoll holds its bodies while it is inactive.
enum class DeactivateType : std::int32_t {
    // Inactive: colliders off, bodies kinematic. Active: colliders on, bodies simulated.
    Disable = 0,
    // Inactive: every body frozen on all six axes. Active: nothing frozen. Colliders stay.
    FreezeRigidbody = 1,
    // Colliders and bodies are left as they are in both states.
    DeactivateListOnly = 2,
};

} // namespace Orvel::Director

namespace Engine {
// In files: the name ("Disable", "FreezeRigidbody", "DeactivateListOnly") or its number; any
// other number is kept and holds nothing, like DeactivateListOnly.
template <> struct FieldCodec<Orvel::Director::DeactivateType> {
    static void Read(Orvel::Director::DeactivateType& v, const Json& j, ReadContext& ctx);
    static std::string Kind();
    static Json Schema();
    static Json Write(const Orvel::Director::DeactivateType& v, WriteContext& ctx);
    static void Copy(const Orvel::Director::DeactivateType& a, Orvel::Director::DeactivateType& b,
                     CopyContext&) {
        b = a;
    }
};
} // namespace Engine
