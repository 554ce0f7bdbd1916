#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The settings file's text, for the store: read into values and written back, in the JSON
// layout {"floats": {...}, "ints": {...}, "strings": {...}}.
namespace Engine::SettingsText {

using Value = std::variant<int, float, std::string>;
using ValueMap = std::map<std::string, Value, std::less<>>;

// Reads the sections into `values`; the problem, if the text is not a settings file.
std::optional<std::string> Parse(const std::string& text, ValueMap& values);
// Written by hand into a buffer kept between flushes: the same layout as the JSON
// library's two-space print, keys in the map's byte order.
void Write(const ValueMap& values, std::string& out);

// A value from the file or the game in a log line: printable, and short; and the same in
// quotes.
std::string Excerpt(std::string_view s);
std::string Quoted(std::string_view s);
// Equal values of one type, floats compared bitwise (0 and -0 are written differently).
bool SameValue(const Value& a, const Value& b);

} // namespace Engine::SettingsText
