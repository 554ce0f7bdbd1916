#pragma once

#include "engine/scene/TypeRegistry.h"

#include <cstdint>
#include <initializer_list>

namespace Engine {

// A set of physics layers, one bit per layer (0..31).
struct LayerMask {
    std::uint32_t value = 0;

    static constexpr LayerMask Nothing() { return {}; }
    static constexpr LayerMask Everything() { return {~0u}; }
    static constexpr LayerMask Of(std::initializer_list<int> layers) {
        LayerMask m;
        for (int layer : layers) {
            m.value |= Bit(layer);
        }
        return m;
    }

    constexpr bool Contains(int layer) const { return (value & Bit(layer)) != 0; }
    constexpr bool operator==(const LayerMask&) const = default;

private:
    static constexpr std::uint32_t Bit(int layer) {
        return layer >= 0 && layer < 32 ? 1u << static_cast<unsigned>(layer) : 0u;
    }
};

// In files a mask is an array of layer names (or numbers for layers without a name), so a
// level designer reads ["Ground", "Obstacle"] rather than a bit pattern; a bare integer is
// taken as the bit pattern itself.
template <> struct FieldCodec<LayerMask> {
    static void Read(LayerMask& mask, const Json& j, ReadContext& ctx);
    static std::string Kind() { return "list of layer names"; }
    // The layers are the project's: the schema document defines them.
    static Json Schema() {
        return {{"anyOf",
                 {{{"type", "array"}, {"items", {{"$ref", "#/definitions/layer"}}}},
                  {{"type", "integer"}, {"minimum", 0}, {"maximum", 4294967295u}}}}};
    }
    static Json Write(const LayerMask& mask, WriteContext& ctx);
    static void Copy(const LayerMask& a, LayerMask& b, CopyContext&) { b = a; }
};

} // namespace Engine
