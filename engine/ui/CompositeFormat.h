#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

// Composite formatting with one integer argument: every format item "{0}" is replaced by
// the value in decimal. An item may carry an alignment, "{0,5}" (right-aligned in five
// characters) or "{0,-5}" (left-aligned), and a format, "{0:D3}" (at least three digits)
// or "{0:X}" / "{0:x}" (hexadecimal, digits optional as for D). "{{" and "}}" stand for
// braces. A format that cannot be used (an item other than {0}, an unknown format, a
// brace that is not closed or not escaped) gives none, with the reason in `error`.
std::optional<std::string> FormatComposite(std::string_view format, std::int64_t value,
                                           std::string* error = nullptr);

} // namespace Engine
