#pragma once

#include "engine/render/Color.h"

#include <vector>

namespace Engine {

// Colour keys along 0..1, blended linearly between neighbouring keys. Before the first
// key the first colour holds, after the last key the last colour; a gradient without keys
// is white.
class Gradient {
public:
    struct Key {
        Color color;
        float position = 0;
        bool operator==(const Key&) const = default;
    };

    Gradient() = default;
    // Keys in any order; they are kept sorted by position (equal positions keep their order,
    // which makes a hard step).
    explicit Gradient(std::vector<Key> keys);

    const std::vector<Key>& Keys() const { return keys_; }
    void SetKeys(std::vector<Key> keys);

    // The colour at `position`, clamped to 0..1 first (a NaN counts as 0).
    Color Evaluate(float position) const;

private:
    std::vector<Key> keys_;
};

// In files: {"keys": [{"position": 0, "color": [0, 1, 0]}, {"position": 1, "color": "#FF0000"}]}.
template <> struct FieldCodec<Gradient> {
    static void Read(Gradient& g, const Json& j, ReadContext& ctx);
    static std::string Kind() { return "gradient {keys: [{position, color}, ...]}"; }
    static Json Schema() {
        return {{"type", "object"},
                {"properties", {{"keys", {{"type", "array"}, {"items", {{"type", "object"}}}}}}},
                {"additionalProperties", false}};
    }
    static Json Write(const Gradient& g, WriteContext& ctx);
    static void Copy(const Gradient& from, Gradient& to, CopyContext&) { to = from; }
};

} // namespace Engine
