/*
 * Reads colours from JSON, and measures and blends them. Both accepted forms, hex text and number
 * arrays, end as four channels from 0 to 1, and anything else throws instead of being corrected.
 * The contrast measure builds on the luminance, which ignores alpha, so a see-through colour has
 * to be blended over its background first.
 */
#include "engine/render/Color.h"

#include "engine/core/HexDigit.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Engine {

namespace {

Color ReadHex(const std::string& text) {
    // These lengths leave whole pairs of digits after the '#', so the loop below never reads past
    // the end.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') {
        throw FieldError("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + text + "\"");
    }
    float channels[4] = {1, 1, 1, 1};
    for (size_t i = 1, n = 0; i < text.size(); i += 2, ++n) {
        const int hi = HexDigit(text[i]);
        const int lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) {
            throw FieldError("expected hexadecimal digits in the colour \"" + text + "\"");
        }
        // "#FF8000" gives 255, 128 and 0, so 1, about 0.502 and 0; alpha keeps its starting 1.
        channels[n] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return {channels[0], channels[1], channels[2], channels[3]};
}
} // namespace

Color ReadColor(const Json& j) {
    if (j.is_string()) {
        return ReadHex(j.get<std::string>());
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) {
        ThrowWrongType("a colour: [r, g, b], [r, g, b, a] or \"#RRGGBB\"", j);
    }
    float channels[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            ThrowWrongType("a colour with numeric channels", j);
        }
        const float v = j[i].get<float>();
        // Written as a negated range so that a NaN, which fails every comparison, is refused too.
        if (!(v >= 0.0f && v <= 1.0f)) {
            throw FieldError("colour channels run from 0 to 1, got " + j[i].dump());
        }
        channels[i] = v;
    }
    return {channels[0], channels[1], channels[2], channels[3]};
}

float RelativeLuminance(const Color& c) {
    auto linear = [](float v) {
        v = std::clamp(v, 0.0f, 1.0f);
        // Undoes the sRGB curve, which is a straight line near black and a power above it: a
        // channel of 0.5 becomes about 0.214 of full light.
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

float ContrastRatio(const Color& a, const Color& b) {
    const float la = RelativeLuminance(a);
    const float lb = RelativeLuminance(b);
    // Taking the larger and smaller makes the order of the arguments irrelevant, and the added
    // 0.05 keeps black from dividing by zero.
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Color Over(const Color& top, const Color& bottom) {
    const float a = std::clamp(top.a, 0.0f, 1.0f);
    // Blends the stored channels without converting to linear light. Red at alpha 0.25 over white
    // gives (1, 0.75, 0.75). The bottom's own alpha is ignored and the result is opaque.
    return {top.r * a + bottom.r * (1 - a), top.g * a + bottom.g * (1 - a),
            top.b * a + bottom.b * (1 - a), 1.0f};
}

} // namespace Engine
