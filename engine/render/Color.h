#pragma once

#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Engine {

// A colour with straight (not premultiplied) alpha, every channel 0..1.
struct Color {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;

    bool operator==(const Color&) const = default;
    glm::vec4 ToVec4() const { return {r, g, b, a}; }
    static Color FromVec4(glm::vec4 v) { return {v.x, v.y, v.z, v.w}; }
    // Channel by channel; t = 0 gives `from`, t = 1 gives `to`.
    static Color Lerp(const Color& from, const Color& to, float t) {
        return FromVec4(glm::mix(from.ToVec4(), to.ToVec4(), t));
    }
};

// In files a colour is [r, g, b] or [r, g, b, a] with channels 0..1 (alpha 1 when left
// out), or "#RRGGBB" / "#RRGGBBAA".
Color ReadColor(const Json& j);

// The relative luminance of a colour's sRGB channels (alpha left out): 0 black, 1 white.
float RelativeLuminance(const Color& c);
// How far apart two colours stand for reading: (L1 + 0.05) / (L2 + 0.05), lighter over
// darker, from 1 (the same) to 21 (black and white). Text wants 4.5 or more.
float ContrastRatio(const Color& a, const Color& b);
// `top` with its alpha over an opaque `bottom`.
Color Over(const Color& top, const Color& bottom);

template <> struct FieldCodec<Color> {
    static void Read(Color& c, const Json& j, ReadContext&) { c = ReadColor(j); }
    static std::string Kind() { return "colour [r, g, b], [r, g, b, a] or \"#RRGGBB\""; }
    static Json Schema() {
        return {{"anyOf",
                 {{{"type", "array"},
                   {"items", {{"type", "number"}, {"minimum", 0}, {"maximum", 1}}},
                   {"minItems", 3},
                   {"maxItems", 4}},
                  {{"type", "string"}, {"pattern", "^#[0-9A-Fa-f]{6}([0-9A-Fa-f]{2})?$"}}}}};
    }
    static Json Write(const Color& c, WriteContext&) { return Json::array({c.r, c.g, c.b, c.a}); }
    static void Copy(const Color& from, Color& to, CopyContext&) { to = from; }
};

} // namespace Engine
