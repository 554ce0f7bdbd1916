#include "engine/store/SettingsText.h"

#include "engine/core/FloatText.h"
#include "engine/core/PrintableText.h"
#include "engine/scene/ContentError.h"
#include "engine/scene/JsonReader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fmt/format.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace Engine::SettingsText {

using Json = nlohmann::json;

namespace {

constexpr const char* kInts = "ints";
constexpr const char* kFloats = "floats";
constexpr const char* kStrings = "strings";

// A JSON string as the JSON library prints it with non-ASCII text kept: the values were
// checked to be UTF-8 when set.
void AppendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (const char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                constexpr char kHex[] = "0123456789abcdef";
                out += "\\u00";
                out += kHex[(c >> 4) & 0xF];
                out += kHex[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void AppendNumber(std::string& out, int i) {
    char text[16];
    out.append(text, std::to_chars(text, text + sizeof text, i).ptr);
}

// The float's shortest text, which reads back as the same float; a whole number keeps a
// ".0" so that it reads back as a float.
void AppendFloat(std::string& out, float f) {
    char text[kFloatTextSize];
    const std::string_view printed = ShortestFloatText(text, f);
    out += printed;
    if (printed.find_first_of(".e") == std::string_view::npos) {
        out += ".0";
    }
}

} // namespace

// A value from the file or the game in a log line: printable, and short.
std::string Excerpt(std::string_view s) {
    constexpr size_t kLongest = 60;
    if (s.size() <= kLongest) {
        return PrintableText(s);
    }
    size_t cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) {
        --cut; // not inside a character
    }
    return PrintableText(s.substr(0, cut)) + "...";
}

std::string Quoted(std::string_view s) {
    std::string quoted = "\"";
    quoted += Excerpt(s);
    quoted += '"';
    return quoted;
}

// Reads the sections into `values`; the problem, if the text is not a settings file.
std::optional<std::string> Parse(const std::string& text, ValueMap& values) {
    Json j;
    try {
        j = ParseJson(text, "", JsonKinds::kSettings);
    } catch (const ContentException& e) {
        const ContentError& error = e.Error();
        return error.line > 0 ? fmt::format("line {}, column {}: {}", error.line, error.column,
                                            PrintableText(error.reason))
                              : PrintableText(error.reason);
    }
    if (!j.is_object()) {
        return std::string("expected a JSON object at the top, found ") + j.type_name();
    }
    std::map<std::string, const char*, std::less<>> sectionOf;
    for (auto sectionIt = j.begin(); sectionIt != j.end(); ++sectionIt) {
        // Named variables, not a structured binding: lambdas below capture them.
        const std::string& section = sectionIt.key();
        const Json& members = sectionIt.value();
        const char* kind = section == kInts      ? kInts
                           : section == kFloats  ? kFloats
                           : section == kStrings ? kStrings
                                                 : nullptr;
        if (kind == nullptr) {
            return "unknown section " + Quoted(section) +
                   " (expected only \"ints\", \"floats\" and \"strings\")";
        }
        if (!members.is_object()) {
            return "section " + Quoted(section) + " is " + members.type_name() +
                   ", expected an object";
        }
        for (auto memberIt = members.begin(); memberIt != members.end(); ++memberIt) {
            const std::string& key = memberIt.key();
            const Json& v = memberIt.value();
            const auto wrong = [&](std::string_view expected) {
                return "the value of " + Quoted(key) + " in " + Quoted(section) +
                       " has the wrong type (" + Excerpt(v.dump()) + ", expected " +
                       std::string(expected) + ")";
            };
            if (kind == kInts) {
                // The parser keeps non-negative integers unsigned and negative ones signed.
                const bool fits =
                    v.is_number_unsigned() ? v.get<std::uint64_t>() <= std::uint64_t{INT32_MAX}
                    : v.is_number_integer()
                        ? v.get<std::int64_t>() >= INT32_MIN && v.get<std::int64_t>() <= INT32_MAX
                        : false;
                if (!fits) {
                    return wrong("a 32-bit integer");
                }
                values[key] = v.get<int>();
            } else if (kind == kFloats) {
                const double d = v.is_number() ? v.get<double>() : 0.0;
                if (!v.is_number() || !std::isfinite(d) ||
                    std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
                    return wrong("a finite 32-bit float");
                }
                values[key] = static_cast<float>(d);
            } else {
                if (!v.is_string()) {
                    return wrong("a string");
                }
                values[key] = v.get<std::string>();
            }
            if (auto [it, fresh] = sectionOf.emplace(key, kind); !fresh) {
                return "the key " + Quoted(key) + " is in both " + Quoted(it->second) + " and " +
                       Quoted(kind) + " (a key has one type)";
            }
        }
    }
    return std::nullopt;
}

void Write(const ValueMap& values, std::string& out) {
    // Written by hand into a buffer kept between flushes (a JSON document and its text
    // would be built anew for every coin the player takes): the same layout as the JSON
    // library's two-space print, keys in the map's byte order.
    out.clear();
    out += '{';
    const char* sections[] = {kFloats, kInts, kStrings}; // sorted, as the keys are
    for (int s = 0; s < 3; ++s) {
        out += s == 0 ? "\n  \"" : ",\n  \"";
        out += sections[s];
        out += "\": {";
        bool any = false;
        for (const auto& [key, value] : values) {
            const bool here = s == 0   ? std::holds_alternative<float>(value)
                              : s == 1 ? std::holds_alternative<int>(value)
                                       : std::holds_alternative<std::string>(value);
            if (!here) {
                continue;
            }
            out += any ? ",\n    " : "\n    ";
            any = true;
            AppendJsonString(out, key);
            out += ": ";
            if (const int* i = std::get_if<int>(&value)) {
                AppendNumber(out, *i);
            } else if (const float* f = std::get_if<float>(&value)) {
                AppendFloat(out, *f);
            } else {
                AppendJsonString(out, std::get<std::string>(value));
            }
        }
        out += any ? "\n  }" : "}";
    }
    out += "\n}\n";
}

bool SameValue(const std::variant<int, float, std::string>& a,
               const std::variant<int, float, std::string>& b) {
    if (a.index() != b.index()) {
        return false;
    }
    if (const float* fa = std::get_if<float>(&a)) {
        // Bitwise, so that 0 and -0 differ (they are written differently).
        const float fb = std::get<float>(b);
        return std::memcmp(fa, &fb, sizeof fb) == 0;
    }
    return a == b;
}

} // namespace Engine::SettingsText
